// Sound output: how many wave devices there are, and playing a wave file in the
// background. The program's own player starts an installed command-line player with an
// argument vector (never a shell); tests install a fake.
#pragma once

#include <string>

namespace kesrow {

class SoundOutput {
 public:
  virtual ~SoundOutput() = default;
  // 0 when nothing can play a sound on this machine.
  virtual int WaveDeviceCount() = 0;
  // Starts playing the file and returns at once; a sound still playing is cut off.
  virtual void PlayAsync(const std::string& path) = 0;
};

SoundOutput& sound();
void SetSoundOutput(SoundOutput* s);  // nullptr restores the program's own player

}  // namespace kesrow
