// The load phase: runs the script's load commands in script order and shows the growing
// progress number after each.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "audio/Music.h"
#include "effects/RenderToPicture.h"
#include "effects/SceneTexture.h"
#include "pipeline/VertexBatch.h"
#include "platform/FileOpen.h"
#include "platform/ProblemReport.h"
#include "platform/ProcessExit.h"
#include "player/DemoPlayer.h"
#include "scene/Picture.h"
#include "scene/Scene.h"
#include "scene/TextItem.h"
#include "script/LoadCommands.h"
#include "text/AtlasFont.h"
#include "text/KeyMap.h"

namespace vt {
namespace {

// A word without hexadecimal digits gives 0, with no error.
uint32_t ParseHex(const std::string& word) {
  // "%x": an optional 0x prefix, then hexadecimal digits as far as they go.
  return static_cast<uint32_t>(std::strtoul(word.c_str(), nullptr, 16));
}

// The text is replaced only after a successful read and gets no closing zero here; the caller adds
// it.
bool ReadTextFile(const std::string& file, std::vector<char>& text) {
  std::vector<uint8_t> bytes;
  std::string reason;
  if (!ReadWholeFile(file.c_str(), bytes, reason)) {
    ReportProblem(file.c_str(), reason);
    return false;
  }
  text.assign(bytes.begin(), bytes.end());
  return true;
}

// Commands whose load always opens its file. (loadalpha reads its mask only when the picture
// can take one, so its loader decides.)
bool TakesFile(LoadCommand command) {
  // setfont takes two names and createpic one, so an empty file name is normal for them.
  return command != LoadCommand::SetFont && command != LoadCommand::CreatePic && command != LoadCommand::LoadAlpha;
}

// Texts, key maps and music that fail to load end the show at once; scenes and pictures fail
// the load phase.
bool EndsTheShowWhenMissing(LoadCommand command) {
  // Keep this in step with the cases in RunLoadCommand that call EndProcess, or a line without a
  // file would end differently from one whose file is missing.
  return command == LoadCommand::LoadText || command == LoadCommand::LoadKeyMap || command == LoadCommand::LoadMod ||
         command == LoadCommand::LoadStream;
}

// This does not return, so callers may use the pointers they checked without a further test.
[[noreturn]] void FailLoad(const char* command, const std::string& what) {
  ReportProblem(command, what);
  EndProcess(1);
}

}  // namespace

bool DemoPlayer::RunLoadPhase() {
  BeginLoadPhase();
  StartUpProgress step;
  // The loop body is empty because each call does one whole command and shows its progress. It
  // stops on Ready or on the first failure.
  while ((step = RunNextLoadCommand()) == StartUpProgress::Loading) {
  }
  return step == StartUpProgress::Ready;
}

void DemoPlayer::BeginLoadPhase() {
  loadLines_ = ReadLoadCommands(script_);
  nextLoadLine_ = 0;
  loadProgress_ = 0.0;
}

// One command runs per call, so a caller can do other work between loads. BeginLoadPhase must come
// first to read the lines and reset the position.
StartUpProgress DemoPlayer::RunNextLoadCommand() {
  // An empty script is ready at once, and calls after the last line keep answering Ready.
  if (nextLoadLine_ >= loadLines_.size()) return StartUpProgress::Ready;
  // The position moves on before the command runs, so a call made after a failure would take the
  // next line, not retry this one.
  const LoadCommandLine& line = loadLines_[nextLoadLine_++];
  const char* commandWord = line.word.c_str();
  // A line without its file name fails as the load of a missing file would, but says so
  // itself: there is no file to name.
  if (line.arguments.file.empty() && TakesFile(line.command)) {
    ReportProblem(commandWord, "the line names no file");
    if (EndsTheShowWhenMissing(line.command)) EndProcess(1);
    return StartUpProgress::Failed;
  }
  // The loaders say on stderr which file failed and why.
  const LoadArguments& arguments = line.arguments;
  if (!RunLoadCommand(static_cast<int>(line.command), commandWord, arguments.name, arguments.second, arguments.file))
    return StartUpProgress::Failed;
  // A line that ends the text makes the rest of the list be ignored. Moving the position to the
  // end keeps later calls from running those lines, and no progress is shown for this one.
  if (line.endsText) {
    nextLoadLine_ = loadLines_.size();
    return StartUpProgress::Ready;
  }
  ShowLoadingProgress(loadProgress_);
  // The last line answers Ready itself, so no extra call is needed to learn that loading is over.
  return nextLoadLine_ < loadLines_.size() ? StartUpProgress::Loading : StartUpProgress::Ready;
}

// False means the load phase has failed; a failed text, key map, font or music command ends the
// process instead. Objects are added to their lookup list only after loading, so FindByName does
// not find a half-loaded one.
bool DemoPlayer::RunLoadCommand(int commandIndex, const char* commandWord, const std::string& name,
                                const std::string& second, const std::string& file) {
  switch (static_cast<LoadCommand>(commandIndex)) {
    case LoadCommand::LoadScene: {
      // ownedScenes_ owns the scene, while scenes_ only links it for lookup and walking. A scene
      // that fails to load stays owned but is not linked.
      Scene* scene = ownedScenes_.emplace_back(std::make_unique<Scene>()).get();
      // A name longer than the buffer is cut to fit and still ends with a zero.
      std::snprintf(scene->name, sizeof scene->name, "%s", name.c_str());
      Equip(*scene);
      if (!scene->LoadScene(file.c_str())) return false;
      scenes_.Append(scene);
      return true;
    }
    case LoadCommand::LoadKeys: {
      Scene* scene = ownedScenes_.emplace_back(std::make_unique<Scene>()).get();
      std::snprintf(scene->name, sizeof scene->name, "%s", name.c_str());
      // A key scene gets the device and, after loading, the screen size, but does not go through
      // Equip as a full scene does.
      scene->device = device_;
      if (!scene->LoadKeyScene(file.c_str())) return false;
      scene->width = width_;
      scene->height = height_;
      scenes_.Append(scene);
      return true;
    }
    case LoadCommand::LoadPic:
    case LoadCommand::LoadPicT:
    case LoadCommand::LoadPicA: {
      // The picture is held here until it has loaded, so a failure frees it; on success its
      // ownership passes to pictures_.
      auto owned = std::make_unique<Picture>();
      Picture* picture = owned.get();
      std::snprintf(picture->name, sizeof picture->name, "%s", name.c_str());
      picture->device = device_;
      LoadCommand command = static_cast<LoadCommand>(commandIndex);
      bool loaded = command == LoadCommand::LoadPic    ? picture->LoadTexture(file.c_str())
                    : command == LoadCommand::LoadPicT ? picture->LoadKeyedTexture(file.c_str(), ParseHex(second))
                                                       : picture->LoadAlphaTexture(file.c_str());
      if (!loaded) return false;
      picture->batch = batchA_;
      picture->width = width_;
      picture->height = height_;
      pictures_.Append(owned.release());  // the registry's entries go with the player
      return true;
    }
    case LoadCommand::LoadAlpha: {
      // The mask is merged into a picture that an earlier line loaded, so the order of lines in
      // the script matters.
      TextureEntry* entry = pictures_.FindByName(name.c_str());
      if (!entry || !entry->texture) {
        ReportProblem("loadalpha", "no picture named '%s' is loaded", name.c_str());
        return false;
      }
      return entry->MergeAlphaMask(file.c_str());
    }
    case LoadCommand::LoadText: {
      // ownedItems_ holds texts and key maps through a common base, hence the cast back to the
      // type just made.
      auto* item = static_cast<TextItem*>(ownedItems_.emplace_back(std::make_unique<TextItem>()).get());
      std::snprintf(item->name, sizeof item->name, "%s", name.c_str());
      if (!ReadTextFile(file, item->text)) EndProcess(1);
      // DrawTexts passes this data on as a C string, so the closing zero is required, even for an
      // empty file.
      item->text.push_back('\0');
      texts_.Append(item);
      return true;
    }
    case LoadCommand::LoadKeyMap: {
      auto* keyMap = static_cast<KeyMap*>(ownedItems_.emplace_back(std::make_unique<KeyMap>()).get());
      std::snprintf(keyMap->name, sizeof keyMap->name, "%s", name.c_str());
      if (!keyMap->Parse(file.c_str())) EndProcess(1);
      keyMaps_.Append(keyMap);
      return true;
    }
    case LoadCommand::SetFont: {
      // Both names must have been loaded by earlier lines. The key map only points at the picture,
      // which pictures_ owns, and a later setfont for the same map replaces it.
      auto* keyMap = static_cast<KeyMap*>(keyMaps_.FindByName(name.c_str()));
      Picture* picture = AsPicture(pictures_.FindByName(second.c_str()));
      if (!keyMap) FailLoad(commandWord, "no key map named '" + name + "' is loaded");
      if (!picture) FailLoad(commandWord, "no picture named '" + second + "' is loaded");
      keyMap->atlas = picture;
      return true;
    }
    case LoadCommand::CreatePic:
      CreateRenderPicture(name);
      return true;
    case LoadCommand::LoadMod:
    case LoadCommand::LoadStream: {
      // A second music replaces the first, which is freed so only one plays.
      if (music_) music_->Free();
      // The earlier Music object stays in ownedMusic_ after being freed; music_ points to the
      // newest one, which the frames use.
      music_ = ownedMusic_.emplace_back(std::make_unique<Music>()).get();
      bool loaded = static_cast<LoadCommand>(commandIndex) == LoadCommand::LoadMod ? music_->LoadModule(file.c_str())
                                                                                   : music_->LoadStream(file.c_str());
      if (!loaded) EndProcess(1);  // the music layer has said which file and why
      return true;
    }
    case LoadCommand::None:
      break;
  }
  return true;
}

void DemoPlayer::CreateRenderPicture(const std::string& name) {
  auto owned = std::make_unique<Picture>();
  Picture* picture = owned.get();
  std::snprintf(picture->name, sizeof picture->name, "%s", name.c_str());
  SceneTextureMode mode;
  picture->texture = CreateSceneTexture(device_, kRenderPictureSize, kRenderPictureSize, mode);
  // Only real render targets need a depth surface. One is made on first need and shared, which
  // works because all render pictures have the same size.
  if (picture->texture && mode == SceneTextureMode::RenderTarget) {
    if (!pictureDepth_ && Failed(device_->CreateDepthStencilSurface(kRenderPictureSize, kRenderPictureSize,
                                                                    depthFormat_, Multisample::None, &pictureDepth_))) {
      pictureDepth_ = nullptr;
      FailLoad("createpic", "cannot create the depth surface for '" + name + "'");
    }
  }
  // The flag is one for all render pictures, so the last createpic decides it.
  pictureFallback_ = mode == SceneTextureMode::Copy ? 1 : 0;
  if (!picture->texture) FailLoad("createpic", "cannot create the picture '" + name + "'");
  picture->device = device_;
  picture->batch = batchA_;
  picture->width = width_;
  picture->height = height_;
  pictures_.Append(owned.release());
}

void DemoPlayer::ShowLoadingProgress(double& progress) {
  device_->Clear(0, nullptr, ClearFlags::Target | ClearFlags::ZBuffer, 0, 1.0f, 0);
  // Each step covers a tenth of what is left: 0, 0.1, 0.19, 0.271 and so on. The number nears 1
  // without needing to know how many commands there are.
  progress = 1 - (1 - progress) * 0.9;
  char text[32];
  std::snprintf(text, sizeof text, "%.2lf", progress);
  // Progress becomes the alpha in the top byte, so the number grows more opaque: 0.1 gives 25.
  // Progress must stay within 0 to 1 to fit those eight bits.
  uint32_t colour = (static_cast<uint32_t>(progress * 255) << 24) | 0xFFFFFFu;
  // The number moves right as it grows, from the left edge towards the middle: at width 640,
  // progress 0.1 puts it at 32. Without a font the cleared screen is still presented.
  if (loadingFont_) loadingFont_->DrawText(float(width_ * progress * 0.5), float(height_ / 4), colour, text, 0);
  device_->SetVertexShader(VertexFormat::TLVertex);
  device_->Present();
}

}  // namespace vt
