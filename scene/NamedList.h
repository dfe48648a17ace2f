// The append-only, intrusive, singly linked lists that hold everything a run creates.
// Items are appended once and never removed; lookups by name are exact and the first match wins.
#pragma once

#include <cstdint>
#include <cstring>

#include "scene/TextureEntry.h"

namespace vt {

// Base of timeline events, texts and key maps.
class ListItem {
 public:
  virtual ~ListItem() = default;
  // The item's name, or null for items that are not looked up by name.
  virtual const char* Name() const { return nullptr; }

  ListItem* next = nullptr;
};

// Links `item` after `tail` (or makes it the head); every list appends this way.
template <class Item>
void AppendLinked(Item*& head, Item*& tail, Item* item) {
  item->next = nullptr;
  if (tail) {
    tail->next = item;
  } else {
    head = item;
  }
  tail = item;
}

// Scenes, linked through their own `next` and found by their `name`.
template <class Item>
class LinkedNameList {
 public:
  void Append(Item* item) { AppendLinked(head, tail, item); }
  Item* FindByName(const char* name) const {
    for (Item* item = head; item; item = item->next)
      if (std::strcmp(item->name, name) == 0) return item;
    return nullptr;
  }

  Item* head = nullptr;
  Item* tail = nullptr;
};

class Scene;
class SceneList : public LinkedNameList<Scene> {};

// The texture registry: every picture's entry and every object texture's entry.
class PictureList {
 public:
  void Append(TextureEntry* entry) {
    AppendLinked(head, tail, entry);
    ++count;
  }
  TextureEntry* FindByName(const char* name) const {
    for (TextureEntry* entry = head; entry; entry = entry->next)
      if (std::strcmp(entry->name, name) == 0) return entry;
    return nullptr;
  }
  // Walks from the head on each call; used at start-up only.
  TextureEntry* At(int32_t index) const {
    if (index < 0) return nullptr;
    TextureEntry* entry = head;
    for (int32_t i = 0; entry && i < index; ++i) entry = entry->next;
    return entry;
  }
  // For the registry's owner, while the device is still there: every entry goes, and with it
  // the texture it holds. The list is empty afterwards.
  void ReleaseAll() {
    for (TextureEntry* entry = head; entry;) {
      TextureEntry* next = entry->next;
      if (entry->texture) entry->texture->Release();
      delete entry;
      entry = next;
    }
    head = tail = nullptr;
    count = 0;
  }

  TextureEntry* head = nullptr;
  TextureEntry* tail = nullptr;
  int32_t count = 0;
};

// Event lists, walked every frame with At(0), At(1), ...: the cursor makes each walk linear. It
// only remembers where the last walk was, so a walk of a const list moves it too.
class EventList {
 public:
  void Append(ListItem* item) {
    AppendLinked(head, tail, item);
    ++count;
  }
  ListItem* FindByName(const char* name) const {
    for (ListItem* item = head; item; item = item->next) {
      const char* itemName = item->Name();
      if (itemName && std::strcmp(itemName, name) == 0) return item;
    }
    return nullptr;
  }
  ListItem* At(int32_t index) const {
    if (index < 0 || index >= count) return nullptr;
    if (index < cursorIndex || cursorItem == nullptr) {
      cursorItem = head;
      cursorIndex = 0;
    }
    while (cursorIndex < index) {
      cursorItem = cursorItem->next;
      ++cursorIndex;
    }
    return cursorItem;
  }
  template <class T>
  T* At(int32_t index) const {
    return static_cast<T*>(At(index));
  }

  ListItem* head = nullptr;
  ListItem* tail = nullptr;
  mutable ListItem* cursorItem = nullptr;
  mutable int32_t cursorIndex = 0;
  int32_t count = 0;
};

}  // namespace vt
