/*
 * Searches a scene's render lists one after another for an exact, case-sensitive surface name.
 */
#include "scene/ObjectBySurface.h"

#include "scene/Scene.h"

namespace vt {

SceneObject* FindObjectBySurfaceName(Scene& scene, const char* name) {
  // Differs from kListOrder, where wire comes third; among duplicates this order decides.
  RenderList* lists[] = {&scene.flatList, &scene.smoothList, &scene.additiveList, &scene.additiveOutlineList,
                         &scene.wireList};
  for (RenderList* list : lists)
    for (SceneObject* object = list->head; object; object = object->next)
      if (object->surfaceName == name) return object;
  return nullptr;
}

}  // namespace vt
