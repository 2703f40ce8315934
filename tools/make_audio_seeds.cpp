// Writes small files of every audio container into the fuzz corpora, so that the
// fuzzers start from real audio headers.
//   make_audio_seeds CORPUS_DIR
#include <sndfile.h>

#include <fstream>
#include <iostream>
#include <string>

#include "support/audio.h"
#include "support/fixtures.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_audio_seeds CORPUS_DIR\n";
    return 2;
  }
  using namespace korvex::test;
  const std::string dir = argv[1];
  // Each seed goes into both corpora under the same name. The two directories must exist
  // beforehand, since ofstream creates files but no directories.
  auto save = [&](const std::string& name, const std::string& bytes) {
    for (const char* target : {"/headers/", "/commands/"}) {
      std::ofstream(dir + target + name, std::ios::binary) << bytes;
    }
  };
  save("wav8", make_audio_raw({SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, 22050, std::make_pair(4u, 20u)},
                              tone_bytes(32, 1)));
  // Six interleaved values make three stereo frames, which reach both ends of the 16-bit range.
  save("wav16stereo", make_audio16({SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100}, {1, -1, 300, -300, 32767, -32768}));
  // 1.5 lies beyond full scale, which float samples can hold and integer PCM cannot.
  save("wavfloat", make_audio({SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 8000}, {0.5, -0.25, 1.5}));
  save("aiff", make_audio16({SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 1, 11025, std::make_pair(1u, 3u)}, {5, 6, 7, 8}));
  save("flac", make_audio16({SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 32000}, {0, 100, 200, 300, 400}));
  // One ramp serves four containers, so these seeds differ in their wrapping and not in their
  // sound.
  const std::vector<short> ramp = {0, 900, 1800, 2700, 3600, 2700, 1800, 900};
  save("w64", make_audio16({SF_FORMAT_W64 | SF_FORMAT_PCM_16, 1, 16000}, ramp));
  save("caf", make_audio16({SF_FORMAT_CAF | SF_FORMAT_PCM_16, 1, 16000}, ramp));
  save("au", make_audio16({SF_FORMAT_AU | SF_FORMAT_PCM_16, 1, 16000}, ramp));
  save("rf64", make_audio16({SF_FORMAT_RF64 | SF_FORMAT_PCM_16, 1, 16000}, ramp));
  save("ogg", make_audio16({SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, 16000}, std::vector<short>(400, 1000)));
  // The explicit length 10 keeps the NUL bytes, at which a plain literal would stop. The tag's
  // size field ends in 0x0A, matching the ten zero bytes that follow the header.
  const std::string id3 = std::string("ID3\x04\x00\x00\x00\x00\x00\x0A", 10) + std::string(10, '\0');
  save("mp3", id3 + make_audio16({SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 1, 22050}, std::vector<short>(1200, 900)));
  return 0;
}
