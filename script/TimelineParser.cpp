// ParseTimeline: one pass over the script that turns every timed command into an
// event record (or the music start / exit time), shifting times by the running `timeadd` offset
// and reading `repeat` blocks once per pass. Load commands and comments are skipped with their
// line. Arguments are read as scanf would read them; a value that cannot be read keeps its
// default, and a record whose required numbers are missing is not made at all.
//
// A hand-edited `repeat` can ask for billions of passes; the parse keeps to a fixed budget of
// block passes and of records (see TimelineLimits.h) and says once on stderr when it stops short.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include "platform/ProblemReport.h"
#include "script/ScanfReader.h"
#include "script/Timeline.h"
#include "script/TimelineEvents.h"
#include "script/TimelineLimits.h"

namespace vt {
namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameWordIgnoringCase(const char* text, size_t length, const char* word) {
  if (std::strlen(word) != length) return false;
  for (size_t i = 0; i < length; ++i)
    if (Lower(text[i]) != word[i]) return false;
  return true;
}

// Script times wrap like the 32-bit integers they are rather than overflow.
int32_t AddTicks(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

class TimelineParser {
 public:
  TimelineParser(const char* script, Timeline& timeline)
      : timeline_(timeline), text_(script), length_(std::strlen(script)) {}

  void Run();

  // The commands, each reading its arguments from p, just past its word. Each moves p only
  // where the command itself does (`endrepeat`, `switchmusic`); false ends the parse.
  bool TimeAdd(size_t& p) {
    int32_t ticks = 0;
    if (Read(p).Int(ticks).converted() == 1) offset_ = AddTicks(offset_, ticks);
    return true;
  }

  bool Repeat(size_t& p) {
    // A count or step left out keeps what the last block had.
    Read(p).Int(repeat_.count).Int(repeat_.step);
    repeat_.open = true;
    repeat_.returnPoint = p;
    repeat_.savedOffset = offset_;
    return true;
  }

  bool PlayScene(size_t& p) {
    auto event = std::make_unique<PlaySceneEvent>();
    ScanfReader in = Read(p);
    in.Word(event->sceneName).Int(event->start).Double(event->speed).Int(event->offset);
    if (in.converted() < 3) return true;
    event->start = Shift(event->start);
    Keep(timeline_.playSceneEvents, std::move(event));
    return true;
  }

  bool Crossfade(size_t& p) {
    auto event = std::make_unique<CrossfadeEvent>();
    ScanfReader in = Read(p);
    in.Word(event->sceneName).Int(event->start).Int(event->end).Double(event->speed).Int(event->offset);
    if (in.converted() < 4) return true;
    event->start = Shift(event->start);
    event->end = Shift(event->end);
    Keep(timeline_.crossfadeEvents, std::move(event));
    return true;
  }

  bool RenderInPic(size_t& p) {
    auto event = std::make_unique<RenderToPictureEvent>();
    ScanfReader in = Read(p);
    in.Word(event->sceneName)
        .Word(event->pictureName)
        .Int(event->start)
        .Int(event->end)
        .Double(event->speed)
        .Int(event->offset);
    if (in.converted() < 5) return true;
    event->start = Shift(event->start);
    event->end = Shift(event->end);
    Keep(timeline_.renderToPictureEvents, std::move(event));
    return true;
  }

  bool SwitchKeys(size_t& p) {
    auto event = std::make_unique<SwitchKeysEvent>();
    if (Read(p).Word(event->sceneName).Int(event->time).converted() < 2) return true;
    event->time = Shift(event->time);
    Keep(timeline_.switchKeysEvents, std::move(event));
    return true;
  }

  bool PlayMusic(size_t& p) {
    int32_t time = 0;
    if (Read(p).Int(time).converted() == 1) timeline_.musicStart = Shift(time);
    return true;
  }

  bool ShowPic(size_t& p) { return PictureLayer(p, 0); }
  bool AddPic(size_t& p) { return PictureLayer(p, 1); }

  bool RotatePic(size_t& p) {
    auto event = std::make_unique<RotatePictureEvent>();
    ScanfReader in = Read(p);
    in.Word(event->pictureName)
        .Int(event->start)
        .Int(event->end)
        .Double(event->pivotX)
        .Double(event->pivotY)
        .Double(event->angleFrom)
        .Double(event->angleTo);
    if (in.converted() < 7) return true;
    event->start = Shift(event->start);
    event->end = Shift(event->end);
    Keep(timeline_.rotatePictureEvents, std::move(event));
    return true;
  }

  bool FadeTo(size_t& p) { return Fade(p, 0); }
  bool FadeFrom(size_t& p) { return Fade(p, 1); }
  bool Fade(size_t p, int32_t direction) {
    auto event = std::make_unique<FadeEvent>();
    event->direction = direction;
    ScanfReader in = Read(p);
    in.Hex(event->colour).Int(event->start).Int(event->end).Double(event->level);
    if (in.converted() < 3) return true;
    event->start = Shift(event->start);
    event->end = Shift(event->end);
    Keep(timeline_.fadeEvents, std::move(event));
    return true;
  }

  bool HideTranspInFog(size_t& p) { return SceneFlag(p, kHideTransparentInFog); }
  bool SlowFlares(size_t& p) { return SceneFlag(p, kSlowFlares); }
  bool SceneFlag(size_t p, int32_t kind) {
    auto event = std::make_unique<SceneSettingEvent>();
    event->kind = kind;
    int32_t flag = 0;
    if (Read(p).Word(event->sceneName).Int(event->time).Int(flag).converted() < 3) return true;
    event->time = Shift(event->time);
    event->flag = static_cast<uint8_t>(flag);
    Keep(timeline_.sceneSettingEvents, std::move(event));
    return true;
  }

  bool FlareSize(size_t& p) {
    auto event = std::make_unique<SceneSettingEvent>();
    event->kind = kFlareSize;
    if (Read(p).Word(event->sceneName).Int(event->time).Double(event->size).converted() < 3) return true;
    event->time = Shift(event->time);
    Keep(timeline_.sceneSettingEvents, std::move(event));
    return true;
  }

  bool RotTexture(size_t& p) {
    auto event = std::make_unique<RotateTextureEvent>();
    ScanfReader in = Read(p);
    in.Word(event->sceneName)
        .Word(event->objectName)
        .Int(event->time)
        .Int(event->end)
        .Double(event->rates[0])
        .Double(event->rates[1])
        .Double(event->rates[2]);
    if (in.converted() < 7) return true;
    event->time = Shift(event->time);
    event->end = Shift(event->end);
    Keep(timeline_.rotateTextureEvents, std::move(event));
    return true;
  }

  bool Exit(size_t& p) {
    int32_t time = 0;
    if (Read(p).Int(time).converted() == 1) timeline_.exitTime = Shift(time);
    return true;
  }

  // The block after `repeat` is read again until its count runs out; the offset it started
  // with comes back afterwards. With no block open there is nothing to end.
  bool EndRepeat(size_t& p) {
    if (!repeat_.open) return true;
    const bool withinBudget = passes_ < kMaxRepeatPasses && repeatedBytes_ < kMaxRepeatedBytes;
    if (repeat_.count > 0 && !withinBudget && !warnedPasses_) {
      ReportProblem("script",
                    "repeat blocks would be read more than %d times or re-read more than %ld bytes; each block "
                    "now ends at its next endrepeat",
                    kMaxRepeatPasses, kMaxRepeatedBytes);
      warnedPasses_ = true;
    }
    if (repeat_.count > 0 && withinBudget) {
      ++passes_;
      repeatedBytes_ += long(p > repeat_.returnPoint ? p - repeat_.returnPoint : 0);
      --repeat_.count;
      offset_ = AddTicks(offset_, repeat_.step);
      p = repeat_.returnPoint;
    } else {
      offset_ = repeat_.savedOffset;
      repeat_.open = false;
    }
    return true;
  }

  bool PictureLayer(size_t p, int32_t additive) {
    auto event = std::make_unique<PictureLayerEvent>();
    event->additive = additive;
    // A to-alpha still at -1.0 after the read means the to-pose was left out.
    event->to.alpha = -1.0;
    LayerPose& from = event->from;
    LayerPose& to = event->to;
    ScanfReader in = Read(p);
    in.Word(event->pictureName).Int(event->start).Int(event->end);
    in.Double(from.x).Double(from.y).Double(from.width).Double(from.height).Double(from.alpha);
    in.Double(to.x).Double(to.y).Double(to.width).Double(to.height).Double(to.alpha);
    if (in.converted() < 8) return true;
    if (to.alpha == -1.0) to = from;
    event->start = Shift(event->start);
    event->end = Shift(event->end);
    Keep(timeline_.pictureLayerEvents, std::move(event));
    return true;
  }

  bool ShowText(size_t& start) {
    size_t p = start;
    auto event = std::make_unique<ShowTextEvent>();
    event->to.alpha = -1.0;
    while (p < length_ && (text_[p] == ' ' || text_[p] == '\t')) ++p;
    ScanfReader in = Read(p);
    int required = 8;
    if (p < length_ && text_[p] == '"') {
      // A quoted text ends at its closing quote or, when that is missing, at the end of its
      // line, so a stray quote cannot swallow the lines after it.
      size_t q = p + 1;
      size_t kept = 0;
      while (q < length_ && text_[q] != '"' && text_[q] != '\r') {
        if (kept + 1 < sizeof event->text) event->text[kept++] = text_[q];
        ++q;
      }
      event->text[kept] = '\0';
      if (q < length_ && text_[q] == '"') ++q;
      event->literal = 1;
      in = Read(q);
      required = 7;
    } else {
      in.Word(event->text);
    }
    TextPose& from = event->from;
    TextPose& to = event->to;
    in.Word(event->keyMapName).Int(event->start).Int(event->end);
    in.Double(from.x).Double(from.y).Double(from.size).Double(from.alpha);
    in.Double(to.x).Double(to.y).Double(to.size).Double(to.alpha);
    if (in.converted() < required) return true;
    if (to.alpha == -1.0) to = from;
    event->start = Shift(event->start);
    event->end = Shift(event->end);
    Keep(timeline_.showTextEvents, std::move(event));
    return true;
  }

  // The time, then the rest of the line as the file name (blanks included). False when the
  // text ends before the line does: nothing more can follow.
  bool SwitchMusic(size_t& p) {
    auto event = std::make_unique<SwitchMusicEvent>();
    SkipBlanks(p);
    ScanfReader in = Read(p);
    bool hasTime = in.Int(event->time).converted() == 1;
    if (hasTime) p = in.position();
    SkipBlanks(p);
    size_t kept = 0;
    while (p < length_ && text_[p] != '\r') {
      if (kept + 1 < sizeof event->fileName) event->fileName[kept++] = text_[p];
      ++p;
    }
    event->fileName[kept] = '\0';
    if (p >= length_) return false;
    if (!hasTime) return true;
    event->time = Shift(event->time);
    Keep(timeline_.switchMusicEvents, std::move(event));
    return true;
  }

 private:
  void SkipBlanks(size_t& p) const {
    while (p < length_ && (text_[p] == ' ' || text_[p] == '\t')) ++p;
  }
  ScanfReader Read(size_t p) const { return ScanfReader(text_, length_, p); }
  int32_t Shift(int32_t time) const { return AddTicks(time, offset_); }
  void Keep(EventList& list, std::unique_ptr<ListItem> event) {
    if (records_ >= kMaxTimelineRecords) {
      ReportProblem("script", "more than %d timeline records; the rest of the timeline is ignored",
                    kMaxTimelineRecords);
      full_ = true;
      return;
    }
    ++records_;
    list.Append(event.get());
    timeline_.ownedEvents.push_back(std::move(event));
  }

  struct RepeatState {
    bool open = false;
    int32_t count = 0;
    int32_t step = 0;
    size_t returnPoint = 0;  // just past the word `repeat`
    int32_t savedOffset = 0;
  };

  Timeline& timeline_;
  const char* text_;
  size_t length_;
  int32_t offset_ = 0;
  RepeatState repeat_;
  int32_t passes_ = 0;      // block passes read again so far, over the whole script
  long repeatedBytes_ = 0;  // script text those passes read again
  int32_t records_ = 0;     // records made so far
  bool warnedPasses_ = false;
  bool full_ = false;  // the record budget is spent: the parse ends
};

struct CommandWord {
  const char* word;
  bool (TimelineParser::*read)(size_t& p);
};

// Matched in this order, whole word, ignoring case.
constexpr CommandWord kCommands[] = {
    {"timeadd", &TimelineParser::TimeAdd},
    {"repeat", &TimelineParser::Repeat},
    {"endrepeat", &TimelineParser::EndRepeat},
    {"playscene", &TimelineParser::PlayScene},
    {"crossfade", &TimelineParser::Crossfade},
    {"renderinpic", &TimelineParser::RenderInPic},
    {"switchkeys", &TimelineParser::SwitchKeys},
    {"playmusic", &TimelineParser::PlayMusic},
    {"showpic", &TimelineParser::ShowPic},
    {"addpic", &TimelineParser::AddPic},
    {"showtext", &TimelineParser::ShowText},
    {"rotatepic", &TimelineParser::RotatePic},
    {"fadeto", &TimelineParser::FadeTo},
    {"fadefrom", &TimelineParser::FadeFrom},
    {"hidetranspinfog", &TimelineParser::HideTranspInFog},
    {"flaresize", &TimelineParser::FlareSize},
    {"slowflares", &TimelineParser::SlowFlares},
    {"rottexture", &TimelineParser::RotTexture},
    {"switchmusic", &TimelineParser::SwitchMusic},
    {"exit", &TimelineParser::Exit},
};

void TimelineParser::Run() {
  size_t p = 0;
  for (;;) {
    while (p < length_ && IsScriptSpace(text_[p])) ++p;
    size_t wordEnd = p;
    while (wordEnd < length_ && !IsScriptSpace(text_[wordEnd])) ++wordEnd;
    for (const CommandWord& entry : kCommands) {
      if (!SameWordIgnoringCase(text_ + p, wordEnd - p, entry.word)) continue;
      p = wordEnd;
      if (!(this->*entry.read)(p)) return;
      break;
    }
    if (full_) return;
    // The rest of the line goes unread; lines end with CR LF.
    while (p < length_ && text_[p] != '\r') ++p;
    if (p >= length_) return;
    p = p + 2 < length_ ? p + 2 : length_;
  }
}

}  // namespace

void ParseTimeline(const char* script, Timeline& timeline) {
  if (!script) return;
  TimelineParser(script, timeline).Run();
}

}  // namespace vt
