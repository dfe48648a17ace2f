// Music files the audio tests make for themselves: an MP3 whose signal tells the time, a tiny
// ProTracker module, and file helpers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vt::test {

// A sine whose frequency steps up every second (300 Hz + 40 Hz × second), so a misplaced
// position shows as a wrong pitch or phase. 44.1 kHz stereo interleaved, right = −left / 2.
std::vector<int16_t> TimeCodedPcm(size_t frames);

// A 4-channel "M.K." module: one 32-byte looped sample, one pattern of 8 rows with notes on
// rows 0 and 4 (channels 0 and 1) and a pattern break ending the song after row 7.
// At speed 6 and 125 BPM a row is 6 × 882 sample frames, so the song is 42,336 frames long.
std::vector<uint8_t> TinyModule();
constexpr size_t kTinyModuleFrames = 8 * 6 * 882;

// An MP3 at another rate or channel count than the show's (interleaved input when stereo).
std::vector<uint8_t> EncodeOtherFormat(const std::vector<int16_t>& pcm, int rate, int channels);

// The MP3 of `pcm` (44.1 kHz stereo, Mp3Encoder's defaults), encoded by the first test process
// that asks and kept in the working directory for the ones that follow (CTest runs each test in
// a process of its own). The name carries a hash of the samples; the file appears atomically.
std::string CachedMp3(const std::vector<int16_t>& pcm);

// A file name in the working directory that no other test process uses at the same time.
std::string ProcessFileName(const std::string& name);

std::vector<uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace vt::test
