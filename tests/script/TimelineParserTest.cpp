// The timeline parser: each command's record and list, time offsets and repeated blocks,
// optional values and defaults, quoted texts, and the ways a script can be short or malformed.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "script/Timeline.h"
#include "script/TimelineEvents.h"

namespace vt {
namespace {

// Lines joined with the script's CR LF line breaks, a break after the last one too.
std::string Lines(std::initializer_list<const char*> lines) {
  std::string text;
  for (const char* line : lines) text += std::string(line) + "\r\n";
  return text;
}

// The timeline of the given text.
struct Parsed {
  explicit Parsed(std::string scriptText) : text(std::move(scriptText)) { ParseTimeline(text.c_str(), timeline); }
  std::string text;
  Timeline timeline;
};

template <class T>
std::vector<T*> Items(const EventList& list) {
  std::vector<T*> items;
  for (ListItem* item = list.head; item; item = item->next) items.push_back(static_cast<T*>(item));
  return items;
}

int TotalEvents(const Timeline& p) {
  int total = 0;
  for (const EventList* list : {&p.playSceneEvents, &p.crossfadeEvents, &p.switchKeysEvents, &p.pictureLayerEvents,
                                &p.fadeEvents, &p.sceneSettingEvents, &p.rotateTextureEvents, &p.renderToPictureEvents,
                                &p.rotatePictureEvents, &p.showTextEvents, &p.switchMusicEvents})
    total += list->count;
  return total;
}

TEST(TimelineParser, EveryCommandMakesItsRecordInItsList) {
  Parsed run(Lines({
      "loadscene\tblack\t\t\tdata\\black.lws",
      "//00:00",
      "playscene\tblack\t0\t0.1\t0",
      "crossfade\tsvetlo\t100\t200\t10.5\t3",
      "renderinpic\tcetiri\tbuffer2\t2\t8800\t\t0.1\t0",
      "switchkeys\tkeys1\t300",
      "playmusic\t0",
      "showpic\t\topi1\t\t1200\t2400\t0.5 0.5 1.0 1.0 1.0\t\t0.5 0.5 1.1 1.1 1.0",
      "addpic\t\tbuffer4\t \t0\t6000\t0.5 0.5 2.2 2.2 0.3",
      "showtext\tintro\tfont1\t10\t20\t0.1 0.2 0.05 1.0\t0.3 0.4 0.06 0.5",
      "rotatepic\topi1\t1200\t2400\t0.5\t0.25\t0\t90",
      "fadeto\t\t0x000000\t1000\t1200\t\t\t1.0",
      "fadefrom\t0xFF8000\t1200\t1400\t\t\t0.5",
      "hidetranspinfog\tcetiri\t5\t0",
      "flaresize\tcetiri\t6\t2.5",
      "slowflares\tcetiri\t7\t1",
      "rottexture\tcetiri\tvfg\t\t0\t8800\t5.1\t5.0\t50.1",
      "switchmusic\t4000\tdata\\second.mp3",
      "exit\t8700",
  }));
  const Timeline& p = run.timeline;

  auto plays = Items<PlaySceneEvent>(p.playSceneEvents);
  ASSERT_EQ(plays.size(), 1u);
  EXPECT_STREQ(plays[0]->sceneName, "black");
  EXPECT_EQ(plays[0]->start, 0);
  EXPECT_EQ(plays[0]->speed, 0.1);
  EXPECT_EQ(plays[0]->offset, 0);

  auto fades = Items<CrossfadeEvent>(p.crossfadeEvents);
  ASSERT_EQ(fades.size(), 1u);
  EXPECT_STREQ(fades[0]->sceneName, "svetlo");
  EXPECT_EQ(fades[0]->start, 100);
  EXPECT_EQ(fades[0]->end, 200);
  EXPECT_EQ(fades[0]->speed, 10.5);
  EXPECT_EQ(fades[0]->offset, 3);

  auto renders = Items<RenderToPictureEvent>(p.renderToPictureEvents);
  ASSERT_EQ(renders.size(), 1u);
  EXPECT_STREQ(renders[0]->sceneName, "cetiri");
  EXPECT_STREQ(renders[0]->pictureName, "buffer2");
  EXPECT_EQ(renders[0]->start, 2);
  EXPECT_EQ(renders[0]->end, 8800);
  EXPECT_EQ(renders[0]->speed, 0.1);

  auto keys = Items<SwitchKeysEvent>(p.switchKeysEvents);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_STREQ(keys[0]->sceneName, "keys1");
  EXPECT_EQ(keys[0]->time, 300);
  EXPECT_FALSE(keys[0]->done);

  EXPECT_EQ(p.musicStart, 0);
  EXPECT_EQ(p.exitTime, 8700);

  auto layers = Items<PictureLayerEvent>(p.pictureLayerEvents);
  ASSERT_EQ(layers.size(), 2u);
  EXPECT_STREQ(layers[0]->pictureName, "opi1");
  EXPECT_EQ(layers[0]->start, 1200);
  EXPECT_EQ(layers[0]->end, 2400);
  EXPECT_EQ(layers[0]->from.width, 1.0);
  EXPECT_EQ(layers[0]->to.width, 1.1);
  EXPECT_EQ(layers[0]->to.height, 1.1);
  EXPECT_EQ(layers[0]->to.alpha, 1.0);
  EXPECT_EQ(layers[0]->additive, 0);
  EXPECT_STREQ(layers[1]->pictureName, "buffer4");
  EXPECT_EQ(layers[1]->from.x, 0.5);
  EXPECT_EQ(layers[1]->from.width, 2.2);
  EXPECT_EQ(layers[1]->from.alpha, 0.3);
  EXPECT_EQ(layers[1]->additive, 1);

  auto texts = Items<ShowTextEvent>(p.showTextEvents);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_STREQ(texts[0]->text, "intro");
  EXPECT_EQ(texts[0]->literal, 0);
  EXPECT_STREQ(texts[0]->keyMapName, "font1");
  EXPECT_EQ(texts[0]->start, 10);
  EXPECT_EQ(texts[0]->end, 20);
  EXPECT_EQ(texts[0]->from.y, 0.2);
  EXPECT_EQ(texts[0]->from.size, 0.05);
  EXPECT_EQ(texts[0]->to.x, 0.3);
  EXPECT_EQ(texts[0]->to.alpha, 0.5);

  auto turns = Items<RotatePictureEvent>(p.rotatePictureEvents);
  ASSERT_EQ(turns.size(), 1u);
  EXPECT_STREQ(turns[0]->pictureName, "opi1");
  EXPECT_EQ(turns[0]->start, 1200);
  EXPECT_EQ(turns[0]->end, 2400);
  EXPECT_EQ(turns[0]->pivotX, 0.5);
  EXPECT_EQ(turns[0]->pivotY, 0.25);
  EXPECT_EQ(turns[0]->angleFrom, 0.0);
  EXPECT_EQ(turns[0]->angleTo, 90.0);

  auto colourFades = Items<FadeEvent>(p.fadeEvents);
  ASSERT_EQ(colourFades.size(), 2u);
  EXPECT_EQ(colourFades[0]->colour, 0u);
  EXPECT_EQ(colourFades[0]->direction, 0);
  EXPECT_EQ(colourFades[0]->start, 1000);
  EXPECT_EQ(colourFades[0]->end, 1200);
  EXPECT_EQ(colourFades[1]->colour, 0xFF8000u);
  EXPECT_EQ(colourFades[1]->direction, 1);
  EXPECT_EQ(colourFades[1]->level, 0.5);

  auto settings = Items<SceneSettingEvent>(p.sceneSettingEvents);
  ASSERT_EQ(settings.size(), 3u);
  EXPECT_EQ(settings[0]->kind, kHideTransparentInFog);
  EXPECT_EQ(settings[0]->time, 5);
  EXPECT_EQ(settings[0]->flag, 0);
  EXPECT_EQ(settings[1]->kind, kFlareSize);
  EXPECT_EQ(settings[1]->size, 2.5);
  EXPECT_EQ(settings[2]->kind, kSlowFlares);
  EXPECT_EQ(settings[2]->flag, 1);
  for (auto* s : settings) {
    EXPECT_STREQ(s->sceneName, "cetiri");
    EXPECT_FALSE(s->done);
  }

  auto rotations = Items<RotateTextureEvent>(p.rotateTextureEvents);
  ASSERT_EQ(rotations.size(), 1u);
  EXPECT_STREQ(rotations[0]->sceneName, "cetiri");
  EXPECT_STREQ(rotations[0]->objectName, "vfg");
  EXPECT_EQ(rotations[0]->time, 0);
  EXPECT_EQ(rotations[0]->end, 8800);
  EXPECT_EQ(rotations[0]->rates[0], 5.1);
  EXPECT_EQ(rotations[0]->rates[1], 5.0);
  EXPECT_EQ(rotations[0]->rates[2], 50.1);

  auto switches = Items<SwitchMusicEvent>(p.switchMusicEvents);
  ASSERT_EQ(switches.size(), 1u);
  EXPECT_EQ(switches[0]->time, 4000);
  EXPECT_STREQ(switches[0]->fileName, "data\\second.mp3");
  EXPECT_FALSE(switches[0]->done);

  EXPECT_EQ(TotalEvents(p), 15);
  EXPECT_EQ(p.ownedEvents.size(), 15u);  // the timeline owns every record it was given
}

TEST(TimelineParser, TimeaddShiftsEveryStoredTime) {
  Parsed run(Lines({
      "timeadd 100",
      "timeadd -40",  // offsets add up: 60
      "playscene s 1 1.0 7",
      "crossfade s 1 2 1.0 7",
      "renderinpic s p 1 2 1.0 7",
      "switchkeys s 1",
      "playmusic 1",
      "showpic p 1 2 0 0 1 1 1",
      "addpic p 1 2 0 0 1 1 1",
      "showtext t f 1 2 0 0 1 1",
      "rotatepic p 1 2 0 0 0 1",
      "fadeto 0 1 2",
      "fadefrom 0 1 2",
      "hidetranspinfog s 1 1",
      "flaresize s 1 1.0",
      "slowflares s 1 1",
      "rottexture s o 1 2 1 1 1",
      "switchmusic 1 music.mp3",
      "exit 1",
  }));
  const Timeline& p = run.timeline;
  EXPECT_EQ(Items<PlaySceneEvent>(p.playSceneEvents)[0]->start, 61);
  EXPECT_EQ(Items<PlaySceneEvent>(p.playSceneEvents)[0]->offset, 7);  // scene time, not shifted
  for (auto* e : Items<CrossfadeEvent>(p.crossfadeEvents)) EXPECT_EQ(e->start * 100 + e->end, 6162);
  for (auto* e : Items<RenderToPictureEvent>(p.renderToPictureEvents)) EXPECT_EQ(e->start * 100 + e->end, 6162);
  EXPECT_EQ(Items<SwitchKeysEvent>(p.switchKeysEvents)[0]->time, 61);
  EXPECT_EQ(p.musicStart, 61);
  for (auto* e : Items<PictureLayerEvent>(p.pictureLayerEvents)) EXPECT_EQ(e->start * 100 + e->end, 6162);
  for (auto* e : Items<ShowTextEvent>(p.showTextEvents)) EXPECT_EQ(e->start * 100 + e->end, 6162);
  for (auto* e : Items<RotatePictureEvent>(p.rotatePictureEvents)) EXPECT_EQ(e->start * 100 + e->end, 6162);
  for (auto* e : Items<FadeEvent>(p.fadeEvents)) EXPECT_EQ(e->start * 100 + e->end, 6162);
  for (auto* e : Items<SceneSettingEvent>(p.sceneSettingEvents)) EXPECT_EQ(e->time, 61);
  for (auto* e : Items<RotateTextureEvent>(p.rotateTextureEvents)) EXPECT_EQ(e->time * 100 + e->end, 6162);
  EXPECT_EQ(Items<SwitchMusicEvent>(p.switchMusicEvents)[0]->time, 61);
  EXPECT_EQ(p.exitTime, 61);
  EXPECT_EQ(TotalEvents(p), 15);
}

// Spans of the picture layers, in list order.
std::vector<std::pair<int, int>> LayerSpans(const Timeline& p) {
  std::vector<std::pair<int, int>> spans;
  for (auto* e : Items<PictureLayerEvent>(p.pictureLayerEvents)) spans.emplace_back(e->start, e->end);
  return spans;
}
using Spans = std::vector<std::pair<int, int>>;

TEST(TimelineParser, RepeatReadsTheBlockOncePerPassAndRestoresTheOffset) {
  const struct {
    const char* name;
    std::string script;
    Spans spans;
  } cases[] = {
      {"count 2 step 10",
       Lines({"repeat 2 10", "addpic p 0 5 0 0 1 1 1", "endrepeat", "addpic after 0 5 0 0 1 1 1"}),
       {{0, 5}, {10, 15}, {20, 25}, {0, 5}}},
      {"count 0 runs once",
       Lines({"repeat 0 10", "addpic p 0 5 0 0 1 1 1", "endrepeat", "addpic after 0 5 0 0 1 1 1"}),
       {{0, 5}, {0, 5}}},
      {"negative count runs once", Lines({"repeat -3 10", "addpic p 0 5 0 0 1 1 1", "endrepeat"}), {{0, 5}}},
      {"offset before the block is the base and comes back",
       Lines({"timeadd 7", "repeat 1 10", "addpic p 0 5 0 0 1 1 1", "endrepeat", "addpic after 0 5 0 0 1 1 1"}),
       {{7, 12}, {17, 22}, {7, 12}}},
      {"timeadd inside the block accumulates across passes",
       Lines({"repeat 1 10", "timeadd 5", "addpic p 0 5 0 0 1 1 1", "endrepeat", "addpic after 0 5 0 0 1 1 1"}),
       {{5, 10}, {20, 25}, {0, 5}}},
      {"upper-case structuring words", Lines({"REPEAT 1 3", "addpic p 0 5 0 0 1 1 1", "EndRepeat"}), {{0, 5}, {3, 8}}},
      {"an inner repeat replaces the outer one",
       Lines({"repeat 5 100", "addpic outer 0 1 0 0 1 1 1", "repeat 1 10", "addpic inner 0 1 0 0 1 1 1", "endrepeat",
              "endrepeat", "addpic after 0 1 0 0 1 1 1"}),
       {{0, 1}, {0, 1}, {10, 11}, {0, 1}}},
      {"endrepeat without repeat is ignored", Lines({"timeadd 50", "endrepeat", "addpic p 0 5 0 0 1 1 1"}), {{50, 55}}},
      {"a second endrepeat after the block is ignored",
       Lines({"repeat 1 10", "endrepeat", "timeadd 50", "endrepeat", "addpic p 0 5 0 0 1 1 1"}),
       {{50, 55}}},
      {"a count alone keeps the last block's step",
       Lines({"repeat 0 10", "endrepeat", "repeat 1", "addpic p 0 5 0 0 1 1 1", "endrepeat"}),
       {{0, 5}, {10, 15}}},
  };
  for (const auto& c : cases) {
    Parsed run(c.script);
    EXPECT_EQ(LayerSpans(run.timeline), c.spans) << c.name;
  }
}

TEST(TimelineParser, OptionalPosesAndDefaults) {
  Parsed run(Lines({
      "showpic a 0 1 0.1 0.2 0.3 0.4 0.5",                       // no to-pose
      "showpic b 0 1 0.1 0.2 0.3 0.4 0.5 0.6 0.7 0.8 0.9 1.0",   // a full to-pose
      "showpic c 0 1 0.1 0.2 0.3 0.4 0.5 0.6 0.7 0.8 0.9 -1.0",  // -1.0 counts as absent
      "showpic d 0 1 0.1 0.2 0.3 0.4 0.5 0.6 0.7",               // a partial to-pose is dropped
      "showpic e 0 1 0.1 0.2 0.3 0.4",                           // a from-value missing: no layer
      "showtext t f 0 1 0.1 0.2 0.3 0.4",
      "showtext u f 0 1 0.1 0.2 0.3 0.4 0.5 0.6 0.7 0.8",
      "fadeto 0x000000 100 200",
      "playscene s 0 0.5",
      "crossfade s 0 1 0.5",
      "renderinpic s p 0 1 0.5",
  }));
  const Timeline& p = run.timeline;
  auto layers = Items<PictureLayerEvent>(p.pictureLayerEvents);
  ASSERT_EQ(layers.size(), 4u);
  for (int i : {0, 2, 3}) {
    EXPECT_EQ(layers[i]->to.x, 0.1) << layers[i]->pictureName;
    EXPECT_EQ(layers[i]->to.y, 0.2) << layers[i]->pictureName;
    EXPECT_EQ(layers[i]->to.width, 0.3) << layers[i]->pictureName;
    EXPECT_EQ(layers[i]->to.height, 0.4) << layers[i]->pictureName;
    EXPECT_EQ(layers[i]->to.alpha, 0.5) << layers[i]->pictureName;
  }
  EXPECT_EQ(layers[1]->to.x, 0.6);
  EXPECT_EQ(layers[1]->to.alpha, 1.0);

  auto texts = Items<ShowTextEvent>(p.showTextEvents);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0]->to.x, 0.1);
  EXPECT_EQ(texts[0]->to.size, 0.3);
  EXPECT_EQ(texts[0]->to.alpha, 0.4);
  EXPECT_EQ(texts[1]->to.x, 0.5);
  EXPECT_EQ(texts[1]->to.alpha, 0.8);

  EXPECT_EQ(Items<FadeEvent>(p.fadeEvents)[0]->level, 1.0);
  EXPECT_EQ(Items<PlaySceneEvent>(p.playSceneEvents)[0]->offset, 0);
  EXPECT_EQ(Items<CrossfadeEvent>(p.crossfadeEvents)[0]->offset, 0);
  EXPECT_EQ(Items<RenderToPictureEvent>(p.renderToPictureEvents)[0]->offset, 0);
}

TEST(TimelineParser, ShowTextQuotedAndUnquoted) {
  Parsed run(Lines({
      "showtext \"hello world\" font 0 10 0.1 0.2 0.05 1.0",
      "showtext\t\"\"\tfont 0 10 0.1 0.2 0.05 1.0",               // empty literal
      "showtext \"a\"font 0 10 0.1 0.2 0.05 1.0",                 // arguments right after the quote
      "showtext credits font 0 10 0.1 0.2 0.05 1.0",              // a loaded text's name
      "showtext \"playscene x 0 1\" font 0 10 0.1 0.2 0.05 1.0",  // words inside are just text
  }));
  auto texts = Items<ShowTextEvent>(run.timeline.showTextEvents);
  ASSERT_EQ(texts.size(), 5u);
  EXPECT_STREQ(texts[0]->text, "hello world");
  EXPECT_EQ(texts[0]->literal, 1);
  EXPECT_STREQ(texts[0]->keyMapName, "font");
  EXPECT_EQ(texts[0]->end, 10);
  EXPECT_STREQ(texts[1]->text, "");
  EXPECT_EQ(texts[1]->literal, 1);
  EXPECT_STREQ(texts[2]->text, "a");
  EXPECT_STREQ(texts[2]->keyMapName, "font");
  EXPECT_STREQ(texts[3]->text, "credits");
  EXPECT_EQ(texts[3]->literal, 0);
  EXPECT_STREQ(texts[4]->text, "playscene x 0 1");
  EXPECT_EQ(run.timeline.playSceneEvents.count, 0);
}

TEST(TimelineParser, UnterminatedQuoteStopsAtTheEndOfItsLine) {
  Parsed run(Lines({
      "showtext \"never closed font 0 10 0.1 0.2 0.05 1.0",
      "playscene black 0 0.1",
      "showtext \"x\" font 0 10 0.1 0.2 0.05 1.0",
  }));
  // The broken line makes no text (its arguments would have to come from the next line, which
  // starts with a word); the lines after it are read as usual, quotes included.
  auto texts = Items<ShowTextEvent>(run.timeline.showTextEvents);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_STREQ(texts[0]->text, "x");
  EXPECT_EQ(run.timeline.playSceneEvents.count, 1);

  Parsed atEnd("showtext \"open to the end");
  EXPECT_EQ(atEnd.timeline.showTextEvents.count, 0);
}

TEST(TimelineParser, CommandWordsIgnoreCaseButMustBeWhole) {
  Parsed run(Lines({
      "PLAYSCENE a 1 1.0",
      "PlayScene b 2 1.0",
      "playscenes c 3 1.0",  // a longer word is not a command
      "play d 4 1.0",
      "ShowText \"Hi\" f 0 1 0 0 1 1",
      "EXIT 9",
      "exiting 12",
  }));
  auto plays = Items<PlaySceneEvent>(run.timeline.playSceneEvents);
  ASSERT_EQ(plays.size(), 2u);
  EXPECT_STREQ(plays[0]->sceneName, "a");
  EXPECT_STREQ(plays[1]->sceneName, "b");
  EXPECT_EQ(run.timeline.showTextEvents.count, 1);
  EXPECT_EQ(run.timeline.exitTime, 9);
}

TEST(TimelineParser, FlagsKeepTheirLowEightBits) {
  const struct {
    const char* line;
    uint8_t flag;
  } cases[] = {
      {"hidetranspinfog s 0 256", 0},
      {"hidetranspinfog s 0 257", 1},
      {"slowflares s 0 -1", 255},
      {"slowflares s 0 1", 1},
  };
  for (const auto& c : cases) {
    Parsed run(Lines({c.line}));
    auto settings = Items<SceneSettingEvent>(run.timeline.sceneSettingEvents);
    ASSERT_EQ(settings.size(), 1u) << c.line;
    EXPECT_EQ(settings[0]->flag, c.flag) << c.line;
  }
}

TEST(TimelineParser, TheLastPlaymusicAndExitWin) {
  Parsed run(Lines({"playmusic 10", "exit 100", "playmusic 20", "exit 50", "playmusic", "exit x"}));
  EXPECT_EQ(run.timeline.musicStart, 20);  // a line without its time changes nothing
  EXPECT_EQ(run.timeline.exitTime, 50);

  Parsed none(Lines({"playscene s 0 1.0"}));
  EXPECT_EQ(none.timeline.musicStart, -1);
  EXPECT_EQ(none.timeline.exitTime, -1);
}

TEST(TimelineParser, SwitchmusicTakesTheRestOfTheLine) {
  Parsed run(Lines({
      "timeadd 100", "switchmusic\t1200\t  data\\my song 2.mp3  ", "exit 5",
      "switchmusic",  // no time: no record, the next line is read as usual
      "playmusic 3",
      "switchmusic 7",  // an empty name is still a name
  }));
  auto switches = Items<SwitchMusicEvent>(run.timeline.switchMusicEvents);
  ASSERT_EQ(switches.size(), 2u);
  EXPECT_EQ(switches[0]->time, 1300);
  EXPECT_STREQ(switches[0]->fileName, "data\\my song 2.mp3  ");  // trailing blanks belong to it
  EXPECT_EQ(switches[1]->time, 107);
  EXPECT_STREQ(switches[1]->fileName, "");
  EXPECT_EQ(run.timeline.exitTime, 105);
  EXPECT_EQ(run.timeline.musicStart, 103);

  // A name that runs into the end of the text makes no record, and the parse ends there.
  Parsed atEnd("switchmusic 1200 data\\last.mp3");
  EXPECT_EQ(atEnd.timeline.switchMusicEvents.count, 0);
}

TEST(TimelineParser, OverLongNamesAreCutTo255Characters) {
  std::string longName(300, 'n');
  std::string longText(300, 't');
  Parsed run("playscene " + longName + " 5 1.0\r\n" +                            //
             "showtext \"" + longText + "\" " + longName + " 1 2 0 0 1 1\r\n" +  //
             "switchmusic 3 " + longName + "\r\n");
  auto plays = Items<PlaySceneEvent>(run.timeline.playSceneEvents);
  ASSERT_EQ(plays.size(), 1u);
  EXPECT_EQ(std::string(plays[0]->sceneName), longName.substr(0, 255));
  EXPECT_EQ(plays[0]->start, 5);  // the rest of the name is passed over, not read as a number
  EXPECT_EQ(plays[0]->speed, 1.0);

  auto texts = Items<ShowTextEvent>(run.timeline.showTextEvents);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(std::string(texts[0]->text), longText.substr(0, 255));
  EXPECT_EQ(std::string(texts[0]->keyMapName), longName.substr(0, 255));
  EXPECT_EQ(texts[0]->end, 2);

  auto switches = Items<SwitchMusicEvent>(run.timeline.switchMusicEvents);
  ASSERT_EQ(switches.size(), 1u);
  EXPECT_EQ(std::string(switches[0]->fileName), longName.substr(0, 255));
}

TEST(TimelineParser, ShortAndEmptyScripts) {
  Parsed empty("");
  EXPECT_EQ(TotalEvents(empty.timeline), 0);
  EXPECT_EQ(empty.timeline.exitTime, -1);

  Parsed blanks(" \t\r\n\r\n  ");
  EXPECT_EQ(TotalEvents(blanks.timeline), 0);

  // The last line needs no line break.
  Parsed noBreak("playscene a 0 1.0\r\nplayscene b 5 2.0 3");
  auto plays = Items<PlaySceneEvent>(noBreak.timeline.playSceneEvents);
  ASSERT_EQ(plays.size(), 2u);
  EXPECT_EQ(plays[1]->offset, 3);
  Parsed exitLast("exit 8700");
  EXPECT_EQ(exitLast.timeline.exitTime, 8700);

  // A script ending in a lone CR: the step over the line break must stop at the end.
  Parsed loneCr("exit 4\r");
  EXPECT_EQ(loneCr.timeline.exitTime, 4);

  // Blank lines and lines of blanks between commands are passed over.
  Parsed gaps(Lines({"", "   \t", "exit 3", "", "\t", "playmusic 2"}));
  EXPECT_EQ(gaps.timeline.exitTime, 3);
  EXPECT_EQ(gaps.timeline.musicStart, 2);

  Timeline noScript;
  ParseTimeline(nullptr, noScript);
  EXPECT_EQ(TotalEvents(noScript), 0);
}

TEST(TimelineParser, ArgumentsReadOnIntoTheNextLine) {
  // A missing trailing number: the read goes on, meets the next line's word and stops, so the
  // value keeps its default; the next line is still parsed as a command of its own.
  Parsed trailing(Lines({"playscene a 0 0.5", "exit 10"}));
  ASSERT_EQ(trailing.timeline.playSceneEvents.count, 1);
  EXPECT_EQ(Items<PlaySceneEvent>(trailing.timeline.playSceneEvents)[0]->offset, 0);
  EXPECT_EQ(trailing.timeline.exitTime, 10);

  // A missing required number leaves the record out.
  Parsed required(Lines({"playscene a 0", "exit 10", "crossfade b 1 2", "fadeto 0 5", "rotatepic p 0 1 0 0 0",
                         "switchkeys k", "timeadd", "exit 11"}));
  EXPECT_EQ(TotalEvents(required.timeline), 0);
  EXPECT_EQ(required.timeline.exitTime, 11);

  // Numbers on the following line are read as scanf reads them; that line itself starts with
  // no command word and is skipped.
  Parsed spanning(Lines({"playscene a", "0 0.5 4", "exit 2"}));
  auto plays = Items<PlaySceneEvent>(spanning.timeline.playSceneEvents);
  ASSERT_EQ(plays.size(), 1u);
  EXPECT_EQ(plays[0]->speed, 0.5);
  EXPECT_EQ(plays[0]->offset, 4);
  EXPECT_EQ(spanning.timeline.exitTime, 2);

  // A missing word is taken from the next line, as "%s" would; the numbers then fail on the
  // word after it and no record is made. The next line still makes its own record.
  Parsed words(Lines({"renderinpic cetiri", "playscene black 0 0.1 0"}));
  EXPECT_EQ(words.timeline.renderToPictureEvents.count, 0);
  EXPECT_EQ(words.timeline.playSceneEvents.count, 1);
}

TEST(TimelineParser, LinesEndOnlyAtCarriageReturns) {
  // With bare LF line breaks there is no line end to skip to: the first command's line runs to
  // the end of the text and nothing after it is a command.
  Parsed lf("exit 5\nplayscene a 0 1.0\n");
  EXPECT_EQ(lf.timeline.exitTime, 5);
  EXPECT_EQ(lf.timeline.playSceneEvents.count, 0);
}

TEST(TimelineParser, TimesWrapInsteadOfOverflowing) {
  Parsed run(Lines({"timeadd 2147483647", "exit 1", "repeat 1 2147483647", "endrepeat"}));
  EXPECT_EQ(run.timeline.exitTime, -2147483647 - 1);
}

}  // namespace
}  // namespace vt
