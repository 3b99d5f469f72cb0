// bench-make-tree: writes the deterministic data sets of the benchmarks.
//
//   bench-make-tree tree DIR DIVISOR VERSION      a game-like installation under DIR; DIVISOR 1
//                                                 gives the full sizes, N gives 1/N of them
//   bench-make-tree blob FILE BYTES               BYTES of incompressible data
//
// The tree looks like an installed game: a few thousand small files (text-like, half
// compressible, incompressible), x86-like code in .exe/.dll files (so a branch filter has
// something to do), the four digested DLLs at 25-50 MiB and a few files of 50-100 MiB; the
// package's version.xml at the top. Same arguments, same bytes, on every machine: the data
// come from a fixed-seed generator. Prints the number of files and bytes written.
#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr uint64_t kMiB = 1024 * 1024;

// xorshift64*: fast, fixed sequence for a seed.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
  uint64_t Next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return state_ * 0x2545F4914F6CDD1Dull;
  }
  uint64_t Below(uint64_t n) { return Next() % n; }

 private:
  uint64_t state_;
};

enum class Kind { Text, Half, Random, Code };

void FillRandom(Random& rng, unsigned char* p, size_t n) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t v = rng.Next();
    std::memcpy(p + i, &v, 8);
  }
  for (; i < n; ++i) p[i] = static_cast<unsigned char>(rng.Next());
}

// Words drawn with a skewed distribution, lines of key = value pairs: compresses about 4:1.
void FillText(Random& rng, unsigned char* p, size_t n) {
  static const char* const kWords[] = {
      "player", "quest",  "item",   "damage", "level",   "zone",   "skill",  "guild",  "reward",
      "mount",  "spawn",  "npc",    "dialog", "texture", "shader", "sound",  "effect", "timer",
      "true",   "false",  "null",   "id",     "name",    "count",  "chance", "map",    "index",
      "the",    "of",     "and",    "to",     "a",       "in",     "is",     "for",    "with"};
  constexpr size_t kWordCount = sizeof(kWords) / sizeof(kWords[0]);
  size_t i = 0;
  while (i < n) {
    uint64_t r = rng.Next();
    // Squaring the index favours the first words, like real text.
    uint64_t pick = (r & 0xFFFF) * (r & 0xFFFF) / (0x10000ull * 0x10000ull / kWordCount);
    const char* word = kWords[pick % kWordCount];
    size_t len = std::strlen(word);
    for (size_t k = 0; k < len && i < n; ++k) p[i++] = static_cast<unsigned char>(word[k]);
    if (i >= n) break;
    switch ((r >> 16) % 12) {
      case 0: p[i++] = '\n'; break;
      case 1: p[i++] = '='; break;
      case 2:
        if (i + 4 <= n) {
          std::snprintf(reinterpret_cast<char*>(p + i), 5, "%04u", static_cast<unsigned>((r >> 24) % 10000));
          i += 4;
        }
        break;
      default: p[i++] = ' '; break;
    }
  }
}

// Blocks of 4 KiB, every other one random: about half the size after compression.
void FillHalf(Random& rng, unsigned char* p, size_t n) {
  constexpr size_t kBlock = 4096;
  for (size_t i = 0; i < n; i += kBlock) {
    size_t len = std::min(kBlock, n - i);
    if ((i / kBlock) % 2 == 0) FillRandom(rng, p + i, len);
    else FillText(rng, p + i, len);
  }
}

// Something like compiled x86 code: frequent call/jump opcodes with relative targets among
// short instruction patterns and small constants.
void FillCode(Random& rng, unsigned char* p, size_t n) {
  static const unsigned char kPatterns[][4] = {{0x55, 0x8B, 0xEC, 0x83}, {0x8B, 0x45, 0x08, 0x50},
                                               {0x89, 0x45, 0xFC, 0x33}, {0x5D, 0xC3, 0xCC, 0xCC},
                                               {0x48, 0x89, 0x5C, 0x24}, {0x0F, 0xB6, 0x4D, 0x0C}};
  size_t i = 0;
  while (i + 5 <= n) {
    uint64_t r = rng.Next();
    switch (r % 8) {
      case 0:
      case 1: {
        // call/jmp rel32 to one of a limited set of absolute targets, as real code has.
        p[i] = (r >> 8) % 3 == 0 ? 0xE9 : 0xE8;
        uint32_t target = static_cast<uint32_t>(((r >> 16) % 4096) * 64);
        uint32_t rel = target - static_cast<uint32_t>(i + 5);
        std::memcpy(p + i + 1, &rel, 4);
        i += 5;
        break;
      }
      case 2: {
        uint32_t value = static_cast<uint32_t>(r >> 32);
        p[i] = 0xB8;
        std::memcpy(p + i + 1, &value, 4);
        i += 5;
        break;
      }
      default:
        std::memcpy(p + i, kPatterns[(r >> 8) % 6], 4);
        i += 4;
        break;
    }
  }
  for (; i < n; ++i) p[i] = 0x90;
}

struct Totals {
  uint64_t files = 0;
  uint64_t bytes = 0;
};

bool WriteFile(const std::filesystem::path& path, Kind kind, uint64_t size, uint64_t seed, Totals* totals) {
  std::filesystem::create_directories(path.parent_path());
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    std::perror(path.c_str());
    return false;
  }
  Random rng(seed);
  std::vector<unsigned char> chunk(std::min<uint64_t>(size, 4 * kMiB));
  uint64_t left = size;
  while (left > 0) {
    size_t n = static_cast<size_t>(std::min<uint64_t>(left, chunk.size()));
    switch (kind) {
      case Kind::Text: FillText(rng, chunk.data(), n); break;
      case Kind::Half: FillHalf(rng, chunk.data(), n); break;
      case Kind::Random: FillRandom(rng, chunk.data(), n); break;
      case Kind::Code: FillCode(rng, chunk.data(), n); break;
    }
    if (std::fwrite(chunk.data(), 1, n, f) != n) {
      std::fclose(f);
      return false;
    }
    left -= n;
  }
  if (std::fclose(f) != 0) return false;
  totals->files += 1;
  totals->bytes += size;
  return true;
}

bool MakeTree(const std::filesystem::path& root, unsigned divisor, unsigned version) {
  Totals totals;
  uint64_t seed = 1000;
  const uint64_t scale = kMiB / divisor;

  // The package's own version.xml, at the top.
  {
    std::filesystem::create_directories(root);
    FILE* f = std::fopen((root / "version.xml").c_str(), "wb");
    if (f == nullptr) return false;
    std::fprintf(f, "<?xml version=\"1.0\"?>\n<update><package><bundleVersionCode>%u</bundleVersionCode></package></update>\n",
                 version);
    std::fclose(f);
  }

  // Executable, runtime and the critical managed assemblies.
  struct Fixed {
    const char* path;
    Kind kind;
    uint64_t units;  // in units of `scale`
  };
  const Fixed fixed[] = {
      {"vorbek.exe", Kind::Code, 1},
      {"UnityPlayer.dll", Kind::Code, 24},
      {"vorbek_Data/Mono/mono.dll", Kind::Code, 4},
      {"vorbek_Data/Managed/UnityEngine.dll", Kind::Code, 2},
      {"vorbek_Data/Managed/UnityEngine.UI.dll", Kind::Code, 1},
      {"vorbek_Data/Managed/UnityEngine.Networking.dll", Kind::Code, 1},
      // The four digested DLLs, 25-50 MiB each.
      {"vorbek_Data/Managed/Assembly-CSharp-firstpass.dll", Kind::Code, 25},
      {"vorbek_Data/Managed/Assembly-CSharp.dll", Kind::Code, 50},
      {"vorbek_Data/Plugins/brask_pc_helper.dll", Kind::Code, 30},
      {"vorbek_Data/Plugins/brask_pc_function.dll", Kind::Code, 40},
      // A few large asset files.
      {"vorbek_Data/sharedassets0.assets", Kind::Half, 96},
      {"vorbek_Data/resources.resource", Kind::Random, 64},
      {"vorbek_Data/globalgamemanagers", Kind::Text, 52},
  };
  for (const Fixed& f : fixed) {
    if (!WriteFile(root / f.path, f.kind, f.units * scale, seed++, &totals)) return false;
  }

  // Many small files in a few dozen folders; sizes from 512 bytes to 256 KiB, log-uniform.
  Random layout(7);
  const unsigned smallFiles = std::max(200u, 3000u / divisor);
  static const char* const kFolders[] = {"vorbek_Data/StreamingAssets/lua", "vorbek_Data/StreamingAssets/config",
                                         "vorbek_Data/StreamingAssets/ui", "vorbek_Data/StreamingAssets/audio",
                                         "vorbek_Data/StreamingAssets/bundles", "vorbek_Data/Plugins/x86",
                                         "vorbek_Data/Resources", "localization"};
  for (unsigned i = 0; i < smallFiles; ++i) {
    uint64_t r = layout.Next();
    double exponent = 9.0 + static_cast<double>(r % 10000) / 10000.0 * 9.0;  // 2^9 .. 2^18
    uint64_t size = static_cast<uint64_t>(std::exp2(exponent));
    const char* folder = kFolders[(r >> 20) % 8];
    Kind kind;
    const char* ext;
    switch ((r >> 32) % 10) {
      case 0: case 1: case 2: case 3: kind = Kind::Text; ext = ".lua"; break;
      case 4: case 5: kind = Kind::Half; ext = ".bytes"; break;
      case 6: case 7: kind = Kind::Random; ext = ".bundle"; break;
      case 8: kind = Kind::Code; ext = ".dll"; break;
      default: kind = Kind::Text; ext = ".json"; break;
    }
    char name[160];
    std::snprintf(name, sizeof name, "%s/sub%02u/file%05u%s", folder, static_cast<unsigned>((r >> 40) % 12), i, ext);
    if (!WriteFile(root / name, kind, size, seed++, &totals)) return false;
  }
  std::printf("%" PRIu64 " files, %" PRIu64 " bytes\n", totals.files + 1, totals.bytes);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "tree") == 0) {
    const unsigned long divisor = std::strtoul(argv[3], nullptr, 10);
    if (divisor < 1 || divisor > 1024) return 2;
    return MakeTree(argv[2], static_cast<unsigned>(divisor), static_cast<unsigned>(std::strtoul(argv[4], nullptr, 10))) ? 0 : 1;
  }
  if (argc == 4 && std::strcmp(argv[1], "blob") == 0) {
    Totals totals;
    uint64_t bytes = std::strtoull(argv[3], nullptr, 10);
    return WriteFile(argv[2], Kind::Random, bytes, 42, &totals) ? 0 : 1;
  }
  std::fprintf(stderr,
               "usage: bench-make-tree tree DIR DIVISOR VERSION\n"
               "       bench-make-tree blob FILE BYTES\n");
  return 2;
}
