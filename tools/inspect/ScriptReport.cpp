// The script report: every load command as the load phase reads it, every timeline event as
// the timeline parser makes it (times after `timeadd` and `repeat`), and warnings about names
// that no load command makes and files that are not there.
#include <sys/stat.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/FileOpen.h"
#include "script/LoadCommands.h"
#include "script/Timeline.h"
#include "script/TimelineEvents.h"
#include "tools/inspect/Json.h"
#include "tools/inspect/TextInspect.h"

namespace vt::tool {
namespace {

int LineAt(const char* text, size_t position) {
  int line = 1;
  for (size_t i = 0; i < position; ++i) line += text[i] == '\n';
  return line;
}

bool FileExists(const std::string& name) {
  struct stat st;
  return stat(ResolvePath(name.c_str()).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

class Report {
 public:
  // A repeated block repeats its warnings; each is given once.
  void Warn(const std::string& text) {
    if (seen.insert(text).second) warnings.push_back(text);
  }

  std::ostringstream out;
  std::vector<std::string> warnings;
  std::set<std::string> seen;
};

std::string Q(const char* s) { return JsonString(s); }
std::string Q(const std::string& s) { return JsonString(s); }
std::string N(double v) { return JsonNumber(v); }

template <class Event, class Write>
void WriteList(std::ostringstream& out, const char* key, EventList& list, Write write, bool& firstList) {
  out << (firstList ? "" : ",\n") << "    " << Q(key) << ": [";
  firstList = false;
  for (int32_t i = 0; i < list.count; ++i) {
    out << (i ? ",\n      {" : "\n      {");
    write(*list.At<Event>(i));
    out << "}";
  }
  out << (list.count ? "\n    ]" : "]");
}

}  // namespace

std::string InspectScript(const char* text, const std::string& source) {
  std::vector<LoadCommandLine> loads = ReadLoadCommands(text);
  Timeline timeline;
  ParseTimeline(text, timeline);

  std::set<std::string> scenes, pictures, keyMaps, texts, fonted;
  bool hasMusic = false;
  Report report;
  std::ostringstream& out = report.out;
  out << "{\n  \"file\": " << Q(source) << ",\n  \"kind\": \"script\",\n  \"loads\": [";
  for (size_t i = 0; i < loads.size(); ++i) {
    const LoadCommandLine& l = loads[i];
    const LoadArguments& a = l.arguments;
    const int line = LineAt(text, l.offset);
    out << (i ? ",\n" : "\n") << "    {\"line\": " << line << ", \"command\": " << Q(LoadCommandWord(l.command));
    std::string where = "line " + std::to_string(line) + ": " + LoadCommandWord(l.command) + ": ";
    switch (l.command) {
      case LoadCommand::LoadScene:
      case LoadCommand::LoadKeys:
        out << ", \"name\": " << Q(a.name) << ", \"file\": " << Q(a.file);
        scenes.insert(a.name);
        break;
      case LoadCommand::LoadPic:
      case LoadCommand::LoadPicA:
        out << ", \"name\": " << Q(a.name) << ", \"file\": " << Q(a.file);
        pictures.insert(a.name);
        break;
      case LoadCommand::LoadPicT:
        out << ", \"name\": " << Q(a.name) << ", \"colourKey\": " << Q(a.second) << ", \"file\": " << Q(a.file);
        pictures.insert(a.name);
        break;
      case LoadCommand::LoadAlpha:
        out << ", \"name\": " << Q(a.name) << ", \"file\": " << Q(a.file);
        if (!pictures.count(a.name)) report.Warn(where + "no picture named '" + a.name + "' is loaded before it");
        break;
      case LoadCommand::LoadText:
        out << ", \"name\": " << Q(a.name) << ", \"file\": " << Q(a.file);
        texts.insert(a.name);
        break;
      case LoadCommand::LoadKeyMap:
        out << ", \"name\": " << Q(a.name) << ", \"file\": " << Q(a.file);
        keyMaps.insert(a.name);
        break;
      case LoadCommand::SetFont:
        out << ", \"keyMap\": " << Q(a.name) << ", \"picture\": " << Q(a.second);
        if (!keyMaps.count(a.name)) report.Warn(where + "no key map named '" + a.name + "' is loaded before it");
        if (!pictures.count(a.second)) report.Warn(where + "no picture named '" + a.second + "' is loaded before it");
        fonted.insert(a.name);
        break;
      case LoadCommand::CreatePic:
        out << ", \"name\": " << Q(a.name);
        pictures.insert(a.name);
        break;
      case LoadCommand::LoadMod:
      case LoadCommand::LoadStream:
        out << ", \"file\": " << Q(a.file);
        hasMusic = true;
        break;
      case LoadCommand::None:
        break;
    }
    if (!a.file.empty() && !FileExists(a.file))
      report.Warn(where + "file '" + a.file + "' not found (from the working directory)");
    out << "}";
  }
  out << (loads.empty() ? "],\n" : "\n  ],\n");
  out << "  \"musicStart\": " << timeline.musicStart << ",\n  \"exitTime\": " << timeline.exitTime << ",\n";
  out << "  \"events\": {\n";

  auto need = [&](const std::set<std::string>& made, const char* what, const char* command, const char* name) {
    if (!made.count(name)) report.Warn(std::string(command) + ": no " + what + " named '" + name + "' is loaded");
  };
  bool first = true;
  WriteList<PlaySceneEvent>(
      out, "playscene", timeline.playSceneEvents,
      [&](PlaySceneEvent& e) {
        out << "\"scene\": " << Q(e.sceneName) << ", \"start\": " << e.start << ", \"speed\": " << N(e.speed)
            << ", \"offset\": " << e.offset;
        need(scenes, "scene", "playscene", e.sceneName);
      },
      first);
  WriteList<CrossfadeEvent>(
      out, "crossfade", timeline.crossfadeEvents,
      [&](CrossfadeEvent& e) {
        out << "\"scene\": " << Q(e.sceneName) << ", \"start\": " << e.start << ", \"end\": " << e.end
            << ", \"speed\": " << N(e.speed) << ", \"offset\": " << e.offset;
        need(scenes, "scene", "crossfade", e.sceneName);
      },
      first);
  WriteList<RenderToPictureEvent>(
      out, "renderinpic", timeline.renderToPictureEvents,
      [&](RenderToPictureEvent& e) {
        out << "\"scene\": " << Q(e.sceneName) << ", \"picture\": " << Q(e.pictureName) << ", \"start\": " << e.start
            << ", \"end\": " << e.end << ", \"speed\": " << N(e.speed) << ", \"offset\": " << e.offset;
        need(scenes, "scene", "renderinpic", e.sceneName);
        need(pictures, "picture", "renderinpic", e.pictureName);
      },
      first);
  WriteList<SwitchKeysEvent>(
      out, "switchkeys", timeline.switchKeysEvents,
      [&](SwitchKeysEvent& e) {
        out << "\"scene\": " << Q(e.sceneName) << ", \"time\": " << e.time;
        need(scenes, "scene", "switchkeys", e.sceneName);
      },
      first);
  auto pose = [&](const LayerPose& p) {
    out << "{\"x\": " << N(p.x) << ", \"y\": " << N(p.y) << ", \"width\": " << N(p.width)
        << ", \"height\": " << N(p.height) << ", \"alpha\": " << N(p.alpha) << "}";
  };
  WriteList<PictureLayerEvent>(
      out, "pictureLayers", timeline.pictureLayerEvents,
      [&](PictureLayerEvent& e) {
        const char* command = e.additive ? "addpic" : "showpic";
        out << "\"command\": " << Q(command) << ", \"picture\": " << Q(e.pictureName) << ", \"start\": " << e.start
            << ", \"end\": " << e.end << ", \"from\": ";
        pose(e.from);
        out << ", \"to\": ";
        pose(e.to);
        need(pictures, "picture", command, e.pictureName);
      },
      first);
  WriteList<RotatePictureEvent>(
      out, "rotatepic", timeline.rotatePictureEvents,
      [&](RotatePictureEvent& e) {
        out << "\"picture\": " << Q(e.pictureName) << ", \"start\": " << e.start << ", \"end\": " << e.end
            << ", \"pivotX\": " << N(e.pivotX) << ", \"pivotY\": " << N(e.pivotY)
            << ", \"angleFrom\": " << N(e.angleFrom) << ", \"angleTo\": " << N(e.angleTo);
        need(pictures, "picture", "rotatepic", e.pictureName);
      },
      first);
  auto textPose = [&](const TextPose& p) {
    out << "{\"x\": " << N(p.x) << ", \"y\": " << N(p.y) << ", \"size\": " << N(p.size) << ", \"alpha\": " << N(p.alpha)
        << "}";
  };
  WriteList<ShowTextEvent>(
      out, "showtext", timeline.showTextEvents,
      [&](ShowTextEvent& e) {
        out << (e.literal ? "\"text\": " : "\"textName\": ") << Q(e.text) << ", \"keyMap\": " << Q(e.keyMapName)
            << ", \"start\": " << e.start << ", \"end\": " << e.end << ", \"from\": ";
        textPose(e.from);
        out << ", \"to\": ";
        textPose(e.to);
        need(keyMaps, "key map", "showtext", e.keyMapName);
        if (keyMaps.count(e.keyMapName) && !fonted.count(e.keyMapName))
          report.Warn(std::string("showtext: key map '") + e.keyMapName +
                      "' has no picture (setfont): nothing is drawn");
        if (!e.literal) need(texts, "text", "showtext", e.text);
      },
      first);
  WriteList<FadeEvent>(
      out, "fades", timeline.fadeEvents,
      [&](FadeEvent& e) {
        char colour[16];
        std::snprintf(colour, sizeof colour, "0x%06x", e.colour);
        out << "\"command\": " << Q(e.direction ? "fadefrom" : "fadeto") << ", \"colour\": " << Q(colour)
            << ", \"start\": " << e.start << ", \"end\": " << e.end << ", \"level\": " << N(e.level);
      },
      first);
  WriteList<SceneSettingEvent>(
      out, "sceneSettings", timeline.sceneSettingEvents,
      [&](SceneSettingEvent& e) {
        const char* command = e.kind == kFlareSize    ? "flaresize"
                              : e.kind == kSlowFlares ? "slowflares"
                                                      : "hidetranspinfog";
        out << "\"command\": " << Q(command) << ", \"scene\": " << Q(e.sceneName) << ", \"time\": " << e.time;
        if (e.kind == kFlareSize)
          out << ", \"size\": " << N(e.size);
        else
          out << ", \"flag\": " << int(e.flag);
        need(scenes, "scene", command, e.sceneName);
      },
      first);
  WriteList<RotateTextureEvent>(
      out, "rottexture", timeline.rotateTextureEvents,
      [&](RotateTextureEvent& e) {
        out << "\"scene\": " << Q(e.sceneName) << ", \"object\": " << Q(e.objectName) << ", \"start\": " << e.time
            << ", \"end\": " << e.end << ", \"rates\": [" << N(e.rates[0]) << ", " << N(e.rates[1]) << ", "
            << N(e.rates[2]) << "]";
        need(scenes, "scene", "rottexture", e.sceneName);
      },
      first);
  WriteList<SwitchMusicEvent>(
      out, "switchmusic", timeline.switchMusicEvents,
      [&](SwitchMusicEvent& e) {
        out << "\"time\": " << e.time << ", \"file\": " << Q(e.fileName);
        if (!FileExists(e.fileName))
          report.Warn(std::string("switchmusic: file '") + e.fileName + "' not found (from the working directory)");
        if (!hasMusic) report.Warn("switchmusic: no music is loaded, so the switch never happens");
      },
      first);
  out << "\n  },\n";

  if (timeline.musicStart != -1 && !hasMusic) report.Warn("playmusic: no music is loaded (loadmod or loadstream)");
  if (hasMusic && timeline.musicStart == -1) report.Warn("music is loaded but never started (playmusic)");
  if (timeline.playSceneEvents.count == 0) report.Warn("no playscene: nothing but render-to-picture passes is drawn");
  if (timeline.exitTime == -1) report.Warn("no exit: the show never ends by itself");

  out << "  \"warnings\": [";
  for (size_t i = 0; i < report.warnings.size(); ++i) out << (i ? ",\n    " : "\n    ") << Q(report.warnings[i]);
  out << (report.warnings.empty() ? "]\n}\n" : "\n  ]\n}\n");
  return out.str();
}

}  // namespace vt::tool
