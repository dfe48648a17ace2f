/*
 * Checks the linked lists that are searched by index and by name. At remembers the last item it
 * returned, so rising indexes walk on from there, while a lower one starts again at the head.
 * FindByName compares names exactly and in list order, and AsPicture tells pictures from the other
 * textures that share their list.
 */
#include <gtest/gtest.h>

#include <string>

#include "scene/NamedList.h"
#include "scene/Picture.h"

namespace vt {
namespace {

// Name returns a pointer into the item's own string, so it is valid while the item exists and its
// name is unchanged.
struct NamedItem : ListItem {
  explicit NamedItem(std::string n) : name(std::move(n)) {}
  const char* Name() const override { return name.c_str(); }
  std::string name;
};

TEST(EventList, CachedAtWalksForwardAndRewinds) {
  EventList list;
  NamedItem a("a"), b("b"), c("c"), d("d");
  for (auto* item : {&a, &b, &c, &d}) list.Append(item);
  EXPECT_EQ(list.count, 4);
  EXPECT_EQ(list.At(3), &d);
  EXPECT_EQ(list.cursorIndex, 3);
  // Out of range returns null without moving the cursor.
  EXPECT_EQ(list.At(4), nullptr);
  EXPECT_EQ(list.At(-1), nullptr);
  EXPECT_EQ(list.cursorIndex, 3);
  // Going back rewinds to the head and walks.
  EXPECT_EQ(list.At(1), &b);
  EXPECT_EQ(list.cursorIndex, 1);
}

TEST(EventList, FindByNameIsExactAndFirstWins) {
  EventList list;
  NamedItem first("glyphs"), second("glyphs"), other("Glyphs");
  // A plain ListItem with no name set; placed first, it makes each search pass over it before
  // reaching a match.
  ListItem unnamed;
  list.Append(&unnamed);
  list.Append(&first);
  list.Append(&second);
  list.Append(&other);
  EXPECT_EQ(list.FindByName("glyphs"), &first);
  EXPECT_EQ(list.FindByName("Glyphs"), &other);
  EXPECT_EQ(list.FindByName("GLYPHS"), nullptr);
}

TEST(PictureList, ObjectTexturesCountButNeverMatchAName) {
  PictureList list;
  Picture picture;
  std::strcpy(picture.name, "opi1");
  TextureEntry objectTexture;  // empty name
  list.Append(&picture);
  list.Append(&objectTexture);
  EXPECT_EQ(list.count, 2);
  EXPECT_EQ(list.FindByName("opi1"), &picture);
  EXPECT_EQ(list.FindByName("OPI1"), nullptr);
  EXPECT_EQ(list.At(1), &objectTexture);
  EXPECT_EQ(list.At(2), nullptr);
  EXPECT_EQ(AsPicture(list.At(0)), &picture);
  // Callers that walk the list by index have to expect null here, because object textures take up
  // indexes as well.
  EXPECT_EQ(AsPicture(list.At(1)), nullptr);
}

}  // namespace
}  // namespace vt
