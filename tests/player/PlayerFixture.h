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
    player.UseMillisecondClock([] { return 1000u; });
  }
  void TearDown() override {
    SetExitHandler(previousHandler_);
    SetDefaultAudioOutput(nullptr);
  }

  // Parses `script` (CR LF breaks) into the player's event lists.
  void Parse(const std::string& script) {
    player.UseScript(script);
    player.ReadTimeline();
  }

  // A scene with nothing in it that renders (clears) and records the time it was drawn at.
  Scene* AddScene(const char* name) {
    auto scene = std::make_unique<Scene>();
    std::snprintf(scene->name, sizeof scene->name, "%s", name);
    player.Equip(*scene);
    scene->lastFrame = 1000000;
    scene->currentTime = -1.0;
    return player.AddScene(std::move(scene));
  }

  RecordingDevice device{640, 480};
  VertexBatch batchA, batchB;
  DemoPlayer player;

 private:
  SilentAudioOutput silence_;
  ExitHandler previousHandler_ = nullptr;
};

}  // namespace vt::test
