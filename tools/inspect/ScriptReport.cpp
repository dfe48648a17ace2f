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
  // A directory of that name counts as not there; a symbolic link to a regular file counts as
  // there.
  return stat(ResolvePath(name.c_str()).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The report being written, and what the load commands made so far (for the warnings about
// names nothing makes).
struct Report {
  // A repeated block repeats its warnings; each is given once.
  void Warn(const std::string& text) {
    // The set decides whether the text is new; the vector keeps the order in which warnings first
    // came up, which is the order they are printed in.
    if (seen.insert(text).second) warnings.push_back(text);
  }
  // Checks a name against what the load commands made, by exact match including case. It is meant
  // for events: these are written after all loads, so the sets are complete and the place of the
  // load command in the script does not matter.
  void Need(const std::set<std::string>& made, const char* what, const char* command, const char* name) {
    if (!made.count(name)) Warn(std::string(command) + ": no " + what + " named '" + name + "' is loaded");
  }

  std::ostringstream out;
  std::vector<std::string> warnings;
  std::set<std::string> seen;
  // `fonted` holds key map names, not pictures: those that a setfont has named.
  std::set<std::string> scenes, pictures, keyMaps, texts, fonted;
  bool hasMusic = false;
};

std::string Q(const char* s) { return JsonString(s); }
std::string Q(const std::string& s) { return JsonString(s); }
std::string N(double v) { return JsonNumber(v); }

// The load commands: each writes its fields and notes what it makes. `where` starts a warning.
void NamedFile(Report& r, const LoadArguments& a) {
  // Starts with a comma because WriteLoads has already written the line and command fields of the
  // same JSON object. The other load writers follow the same rule.
  r.out << ", \"name\": " << Q(a.name) << ", \"file\": " << Q(a.file);
}

// Serves both LoadScene and LoadKeys, so a name made by either one satisfies the scene checks of
// the events.
void LoadScene(Report& r, const LoadArguments& a, const std::string&) {
  NamedFile(r, a);
  r.scenes.insert(a.name);
}

void LoadPicture(Report& r, const LoadArguments& a, const std::string&) {
  NamedFile(r, a);
  r.pictures.insert(a.name);
}

// The second argument is the colour key here, whereas SetFont reads the same member as a picture
// name.
void LoadKeyedPicture(Report& r, const LoadArguments& a, const std::string&) {
  r.out << ", \"name\": " << Q(a.name) << ", \"colourKey\": " << Q(a.second) << ", \"file\": " << Q(a.file);
  r.pictures.insert(a.name);
}

void LoadAlpha(Report& r, const LoadArguments& a, const std::string& where) {
  NamedFile(r, a);
  // Loads are written in script order, so the set holds just the pictures of earlier commands. A
  // picture loaded further down does not count, unlike in the checks made for events. The alpha
  // adds no name of its own.
  if (!r.pictures.count(a.name)) r.Warn(where + "no picture named '" + a.name + "' is loaded before it");
}

void LoadText(Report& r, const LoadArguments& a, const std::string&) {
  NamedFile(r, a);
  r.texts.insert(a.name);
}

void LoadKeyMap(Report& r, const LoadArguments& a, const std::string&) {
  NamedFile(r, a);
  r.keyMaps.insert(a.name);
}

void SetFont(Report& r, const LoadArguments& a, const std::string& where) {
  r.out << ", \"keyMap\": " << Q(a.name) << ", \"picture\": " << Q(a.second);
  if (!r.keyMaps.count(a.name)) r.Warn(where + "no key map named '" + a.name + "' is loaded before it");
  if (!r.pictures.count(a.second)) r.Warn(where + "no picture named '" + a.second + "' is loaded before it");
  // Noted even if the picture is missing: that has just been warned about, and ShowText then does
  // not complain again that the key map has no picture.
  r.fonted.insert(a.name);
}

// Puts the name in the same set as loaded pictures, so a picture made here can be the target of
// renderinpic or be shown as a layer.
void CreatePic(Report& r, const LoadArguments& a, const std::string&) {
  r.out << ", \"name\": " << Q(a.name);
  r.pictures.insert(a.name);
}

void LoadMusic(Report& r, const LoadArguments& a, const std::string&) {
  r.out << ", \"file\": " << Q(a.file);
  // Music has no name to check against, so one flag is enough for the playmusic and switchmusic
  // warnings.
  r.hasMusic = true;
}

// Ties a load command to the function that writes its fields. The function is called with the JSON
// object already open and must not close it.
struct LoadWriter {
  LoadCommand command;
  void (*write)(Report& r, const LoadArguments& a, const std::string& where);
};

constexpr LoadWriter kLoadWriters[] = {
    {LoadCommand::LoadScene, LoadScene},       {LoadCommand::LoadKeys, LoadScene},
    {LoadCommand::LoadPic, LoadPicture},       {LoadCommand::LoadPicA, LoadPicture},
    {LoadCommand::LoadPicT, LoadKeyedPicture}, {LoadCommand::LoadAlpha, LoadAlpha},
    {LoadCommand::LoadText, LoadText},         {LoadCommand::LoadKeyMap, LoadKeyMap},
    {LoadCommand::SetFont, SetFont},           {LoadCommand::CreatePic, CreatePic},
    {LoadCommand::LoadMod, LoadMusic},         {LoadCommand::LoadStream, LoadMusic},
};

// Writes the loads and, in passing, fills the name sets of the report. It has to run before
// WriteEvents, whose checks would otherwise find nothing loaded.
void WriteLoads(Report& r, const char* text, const std::vector<LoadCommandLine>& loads) {
  r.out << "  \"loads\": [";
  for (size_t i = 0; i < loads.size(); ++i) {
    const LoadCommandLine& l = loads[i];
    const LoadArguments& a = l.arguments;
    const int line = LineAt(text, l.offset);
    r.out << (i ? ",\n" : "\n") << "    {\"line\": " << line << ", \"command\": " << Q(LoadCommandWord(l.command));
    const std::string where = "line " + std::to_string(line) + ": " + LoadCommandWord(l.command) + ": ";
    // A command without a row in the table is still listed with its line and word, just without
    // further fields.
    for (const LoadWriter& writer : kLoadWriters)
      if (writer.command == l.command) writer.write(r, a, where);
    // One check for all commands, which is why the writers above do not look for files themselves.
    // Commands that take no file leave the name empty and are passed over.
    if (!a.file.empty() && !FileExists(a.file))
      r.Warn(where + "file '" + a.file + "' not found (from the working directory)");
    r.out << "}";
  }
  // With no loads the bracket closes on the same line, giving "[]".
  r.out << (loads.empty() ? "],\n" : "\n  ],\n");
}

// The timeline events: each writes its fields and checks the names it uses.
void PlayScene(Report& r, PlaySceneEvent& e) {
  // The first field has no comma before it, unlike in the load writers, because WriteEvents writes
  // only the opening brace. This holds for each event writer below.
  r.out << "\"scene\": " << Q(e.sceneName) << ", \"start\": " << e.start << ", \"speed\": " << N(e.speed)
        << ", \"offset\": " << e.offset;
  r.Need(r.scenes, "scene", "playscene", e.sceneName);
}

void Crossfade(Report& r, CrossfadeEvent& e) {
  r.out << "\"scene\": " << Q(e.sceneName) << ", \"start\": " << e.start << ", \"end\": " << e.end
        << ", \"speed\": " << N(e.speed) << ", \"offset\": " << e.offset;
  r.Need(r.scenes, "scene", "crossfade", e.sceneName);
}

void RenderInPic(Report& r, RenderToPictureEvent& e) {
  r.out << "\"scene\": " << Q(e.sceneName) << ", \"picture\": " << Q(e.pictureName) << ", \"start\": " << e.start
        << ", \"end\": " << e.end << ", \"speed\": " << N(e.speed) << ", \"offset\": " << e.offset;
  r.Need(r.scenes, "scene", "renderinpic", e.sceneName);
  // Both ends are checked, and a missing scene and a missing picture give separate warnings.
  r.Need(r.pictures, "picture", "renderinpic", e.pictureName);
}

void SwitchKeys(Report& r, SwitchKeysEvent& e) {
  r.out << "\"scene\": " << Q(e.sceneName) << ", \"time\": " << e.time;
  r.Need(r.scenes, "scene", "switchkeys", e.sceneName);
}

void WritePose(Report& r, const LayerPose& p) {
  r.out << "{\"x\": " << N(p.x) << ", \"y\": " << N(p.y) << ", \"width\": " << N(p.width)
        << ", \"height\": " << N(p.height) << ", \"alpha\": " << N(p.alpha) << "}";
}

void PictureLayer(Report& r, PictureLayerEvent& e) {
  // Both commands share one event list, so the word is worked out from the flag and used for the
  // field as well as for the warning.
  const char* command = e.additive ? "addpic" : "showpic";
  r.out << "\"command\": " << Q(command) << ", \"picture\": " << Q(e.pictureName) << ", \"start\": " << e.start
        << ", \"end\": " << e.end << ", \"from\": ";
  WritePose(r, e.from);
  r.out << ", \"to\": ";
  WritePose(r, e.to);
  r.Need(r.pictures, "picture", command, e.pictureName);
}

void RotatePic(Report& r, RotatePictureEvent& e) {
  r.out << "\"picture\": " << Q(e.pictureName) << ", \"start\": " << e.start << ", \"end\": " << e.end
        << ", \"pivotX\": " << N(e.pivotX) << ", \"pivotY\": " << N(e.pivotY) << ", \"angleFrom\": " << N(e.angleFrom)
        << ", \"angleTo\": " << N(e.angleTo);
  r.Need(r.pictures, "picture", "rotatepic", e.pictureName);
}

void WriteTextPose(Report& r, const TextPose& p) {
  r.out << "{\"x\": " << N(p.x) << ", \"y\": " << N(p.y) << ", \"size\": " << N(p.size) << ", \"alpha\": " << N(p.alpha)
        << "}";
}

void ShowText(Report& r, ShowTextEvent& e) {
  // A literal carries the words to show; otherwise the same member holds the name of a loaded
  // text, and only then is it checked against the texts at the end.
  r.out << (e.literal ? "\"text\": " : "\"textName\": ") << Q(e.text) << ", \"keyMap\": " << Q(e.keyMapName)
        << ", \"start\": " << e.start << ", \"end\": " << e.end << ", \"from\": ";
  WriteTextPose(r, e.from);
  r.out << ", \"to\": ";
  WriteTextPose(r, e.to);
  r.Need(r.keyMaps, "key map", "showtext", e.keyMapName);
  // Asked only for key maps that are loaded, since a missing one has already been reported by the
  // line above.
  if (r.keyMaps.count(e.keyMapName) && !r.fonted.count(e.keyMapName))
    r.Warn(std::string("showtext: key map '") + e.keyMapName + "' has no picture (setfont): nothing is drawn");
  if (!e.literal) r.Need(r.texts, "text", "showtext", e.text);
}

// The two fade commands share one list and are told apart by `direction`: non-zero is fadefrom,
// zero is fadeto.
void Fade(Report& r, FadeEvent& e) {
  char colour[16];
  std::snprintf(colour, sizeof colour, "0x%06x", e.colour);
  r.out << "\"command\": " << Q(e.direction ? "fadefrom" : "fadeto") << ", \"colour\": " << Q(colour)
        << ", \"start\": " << e.start << ", \"end\": " << e.end << ", \"level\": " << N(e.level);
}

void SceneSetting(Report& r, SceneSettingEvent& e) {
  // Any kind other than the first two is reported as hidetranspinfog, so a new kind of setting
  // needs its own case here and perhaps its own value field below.
  const char* command = e.kind == kFlareSize ? "flaresize" : e.kind == kSlowFlares ? "slowflares" : "hidetranspinfog";
  r.out << "\"command\": " << Q(command) << ", \"scene\": " << Q(e.sceneName) << ", \"time\": " << e.time;
  if (e.kind == kFlareSize)
    r.out << ", \"size\": " << N(e.size);
  else
    r.out << ", \"flag\": " << int(e.flag);
  r.Need(r.scenes, "scene", command, e.sceneName);
}

void RotTexture(Report& r, RotateTextureEvent& e) {
  // This event keeps its start in `time`; it is printed as "start" to match the other events that
  // have an end.
  r.out << "\"scene\": " << Q(e.sceneName) << ", \"object\": " << Q(e.objectName) << ", \"start\": " << e.time
        << ", \"end\": " << e.end << ", \"rates\": [" << N(e.rates[0]) << ", " << N(e.rates[1]) << ", " << N(e.rates[2])
        << "]";
  r.Need(r.scenes, "scene", "rottexture", e.sceneName);
}

void SwitchMusic(Report& r, SwitchMusicEvent& e) {
  r.out << "\"time\": " << e.time << ", \"file\": " << Q(e.fileName);
  // The file is looked for here because it comes from an event and so does not pass through the
  // check in WriteLoads.
  if (!FileExists(e.fileName))
    r.Warn(std::string("switchmusic: file '") + e.fileName + "' not found (from the working directory)");
  if (!r.hasMusic) r.Warn("switchmusic: no music is loaded, so the switch never happens");
}

// Joins a JSON key, the timeline list printed under it and the function for one event of that
// list. The member pointer lets one loop in WriteEvents handle every list.
struct EventWriter {
  const char* key;
  EventList Timeline::*list;
  void (*write)(Report& r, ListItem& event);
};

// Gives writers that take different event types the one signature the table needs. The cast is not
// checked at run time, so each row must name the type that its list really holds; a wrong pair
// compiles as long as writer and type agree.
template <class Event, void (*Write)(Report&, Event&)>
void WriteAs(Report& r, ListItem& event) {
  Write(r, static_cast<Event&>(event));
}

// In the order the report lists them.
constexpr EventWriter kEventWriters[] = {
    {"playscene", &Timeline::playSceneEvents, WriteAs<PlaySceneEvent, PlayScene>},
    {"crossfade", &Timeline::crossfadeEvents, WriteAs<CrossfadeEvent, Crossfade>},
    {"renderinpic", &Timeline::renderToPictureEvents, WriteAs<RenderToPictureEvent, RenderInPic>},
    {"switchkeys", &Timeline::switchKeysEvents, WriteAs<SwitchKeysEvent, SwitchKeys>},
    {"pictureLayers", &Timeline::pictureLayerEvents, WriteAs<PictureLayerEvent, PictureLayer>},
    {"rotatepic", &Timeline::rotatePictureEvents, WriteAs<RotatePictureEvent, RotatePic>},
    {"showtext", &Timeline::showTextEvents, WriteAs<ShowTextEvent, ShowText>},
    {"fades", &Timeline::fadeEvents, WriteAs<FadeEvent, Fade>},
    {"sceneSettings", &Timeline::sceneSettingEvents, WriteAs<SceneSettingEvent, SceneSetting>},
    {"rottexture", &Timeline::rotateTextureEvents, WriteAs<RotateTextureEvent, RotTexture>},
    {"switchmusic", &Timeline::switchMusicEvents, WriteAs<SwitchMusicEvent, SwitchMusic>},
};

// Writes each list in table order, and a list without events still appears as an empty array, so
// the set of keys is the same for any script. Events are grouped by kind, not merged into one
// sequence by time.
void WriteEvents(Report& r, Timeline& timeline) {
  r.out << "  \"events\": {\n";
  bool firstList = true;
  for (const EventWriter& writer : kEventWriters) {
    EventList& list = timeline.*writer.list;
    r.out << (firstList ? "" : ",\n") << "    " << Q(writer.key) << ": [";
    firstList = false;
    for (int32_t i = 0; i < list.count; ++i) {
      // The comma belongs to the item after it, so the last event is not followed by one.
      r.out << (i ? ",\n      {" : "\n      {");
      writer.write(r, *list.At(i));
      r.out << "}";
    }
    r.out << (list.count ? "\n    ]" : "]");
  }
  r.out << "\n  },\n";
}

// What only the whole script shows.
void WarnAboutTheWhole(Report& r, const Timeline& timeline) {
  if (timeline.musicStart != -1 && !r.hasMusic) r.Warn("playmusic: no music is loaded (loadmod or loadstream)");
  if (r.hasMusic && timeline.musicStart == -1) r.Warn("music is loaded but never started (playmusic)");
  if (timeline.playSceneEvents.count == 0) r.Warn("no playscene: nothing but render-to-picture passes is drawn");
  if (timeline.exitTime == -1) r.Warn("no exit: the show never ends by itself");
}

}  // namespace

// Both parsers read the same text separately, one for the loads and one for the events. The steps
// after that depend on their order: loads fill the name sets, events are checked against them, and
// the warnings are printed last because every step before can add to them.
std::string InspectScript(const char* text, const std::string& source) {
  std::vector<LoadCommandLine> loads = ReadLoadCommands(text);
  Timeline timeline;
  ParseTimeline(text, timeline);

  Report r;
  r.out << "{\n  \"file\": " << Q(source) << ",\n  \"kind\": \"script\",\n";
  WriteLoads(r, text, loads);
  r.out << "  \"musicStart\": " << timeline.musicStart << ",\n  \"exitTime\": " << timeline.exitTime << ",\n";
  WriteEvents(r, timeline);
  WarnAboutTheWhole(r, timeline);
  r.out << "  \"warnings\": [";
  for (size_t i = 0; i < r.warnings.size(); ++i) r.out << (i ? ",\n    " : "\n    ") << Q(r.warnings[i]);
  r.out << (r.warnings.empty() ? "]\n}\n" : "\n  ]\n}\n");
  return r.out.str();
}

}  // namespace vt::tool
