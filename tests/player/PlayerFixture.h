// A DemoPlayer on the recording device with its two batches, silent music and an exit handler
// that throws instead of ending the test.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "audio/AudioOutput.h"
#include "pipeline/VertexBatch.h"
#include "platform/ProcessExit.h"
#include "player/DemoPlayer.h"
#include "tests/support/RecordingDevice.h"

namespace vt::test {

struct ProcessEnded : std::runtime_error {
  explicit ProcessEnded(int c) : std::runtime_error("process ended"), code(c) {}
  int code;
};

class PlayerFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    previousHandler_ = SetExitHandler([](int code) { throw ProcessEnded(code); });
    SetDefaultAudioOutput(&silence_);
    batchA.capacity = batchB.capacity = 12000;
    batchA.Create(&device);
    batchB.Create(&device);
    player.UseOutput(PlayerOutput{&device, 640, 480, &batchA, &batchB});
    player.millisecondClock = [] { return 1000u; };
    player.overlay = OverlayContext{player.width, player.height, &batchA, &device};
  }
  void TearDown() override {
    SetExitHandler(previousHandler_);
    SetDefaultAudioOutput(nullptr);
  }

  // Parses `script` (CR LF breaks) into the player's event lists.
  void Parse(const std::string& script) {
    scriptText_ = script;
    player.script = scriptText_.c_str();
    ParseTimeline(player.script, player.timeline);
  }

  // A scene with nothing in it that renders (clears) and records the time it was drawn at.
  Scene* AddScene(const char* name) {
    auto* scene = new Scene();
    ownedScenes_.emplace_back(scene);
    std::snprintf(scene->name, sizeof scene->name, "%s", name);
    scene->device = &device;
    scene->triangleBatch = &batchA;
    scene->lineBatch = &batchB;
    scene->width = player.width;
    scene->height = player.height;
    scene->lastFrame = 1000000;
    scene->currentTime = -1.0;
    player.scenes.Append(scene);
    return scene;
  }

  RecordingDevice device{640, 480};
  VertexBatch batchA, batchB;
  DemoPlayer player;

 private:
  std::string scriptText_;
  SilentAudioOutput silence_;
  ExitHandler previousHandler_ = nullptr;
  std::vector<std::unique_ptr<Scene>> ownedScenes_;
};

}  // namespace vt::test
