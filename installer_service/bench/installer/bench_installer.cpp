// Installation speed of the installer service against msiextract on packages of 2,000 files
// and about 100 MB in one embedded cabinet, in two shapes: 20 components of 100 files, and one
// component per file as real packages are made (2,000 components). Each package is made once
// with wixl into the build's cache folder. Prints the best times and, per shape, the ratio
// msiextract time / installation time and the removal's share of the installation time.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <stdexcept>
#include <string>

#include "bench/support/times_reporter.h"
#include "platform/posix/posix_platform.h"
#include "tests/support/packages/package_fixture.h"
#include "tests/support/packages/test_product.h"

namespace {

namespace fs = std::filesystem;

const fs::path kCache = fs::path(QS_BENCH_CACHE) / "installer";
constexpr int kFiles = 2000;
constexpr int kFolders = 20;
constexpr size_t kFileSize = 50 * 1024;
constexpr char kProductCode[] = "{0B9E77A4-3C1D-4E2F-8A5B-6C7D8E9F0A11}";
constexpr int kShapes[] = {kFolders, kFiles};  // components in the package

fs::path PackageOf(int components) { return kCache / ("big-" + std::to_string(components) + ".msi"); }

std::string Guid(int number) { return "{0B9E77A4-3C1D-4E2F-8A5B-" + std::to_string(100000000000 + number) + "}"; }

// Half random, half text-like data, so that the cabinet is neither all stored nor all packed.
std::string FileData(int index, std::mt19937_64& random) {
  static const char* words[] = {"setup ", "install ", "folder ", "registry ", "value ", "component ", "\r\n", "1.0.4 "};
  std::string data;
  while (data.size() < kFileSize) {
    if (index % 2) {
      uint64_t value = random();
      data.append(reinterpret_cast<const char*>(&value), sizeof value);
    } else {
      data += words[random() % std::size(words)];
    }
  }
  data.resize(kFileSize);
  return data;
}

// The same files in 20 folders either way; `components` says how many components hold them.
void MakePackage(int components) {
  const fs::path package = PackageOf(components);
  if (fs::exists(package)) return;
  const fs::path source = kCache / "source";
  fs::remove_all(source);
  fs::create_directories(source / "data");
  std::mt19937_64 random(20240612);
  const int files_per_component = kFiles / components;
  quillset::testing::TestProduct product{.product_code = kProductCode,
                                         .upgrade_code = "{0B9E77A4-3C1D-4E2F-8A5B-6C7D8E9F0A12}",
                                         .name = "Big",
                                         .manufacturer = "Bench",
                                         .cabinet = "big.cab",
                                         .features = {{"All", {}}}};
  for (int folder = 0; folder < kFolders; ++folder) {
    const std::string directory = "D" + std::to_string(folder);
    product.directories.push_back({directory, "INSTALLDIR", "part" + std::to_string(folder)});
    for (int i = folder * (kFiles / kFolders); i < (folder + 1) * (kFiles / kFolders); ++i) {
      const int component = i / files_per_component;
      if (i % files_per_component == 0) {
        product.components.push_back({.id = "C" + std::to_string(component), .guid = Guid(component), .directory = directory});
        product.features[0].components.push_back(product.components.back().id);
      }
      std::string name = "f" + std::to_string(i) + ".dat";
      std::string data = FileData(i, random);
      std::ofstream(source / "data" / name, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
      // Written here rather than held in the product: the package's data is about 100 MB.
      product.components.back().files.push_back({"F" + std::to_string(i), "data/" + name, ""});
    }
  }
  std::string built = quillset::testing::BuildPackage(source.string(), "big", product.Wxs(), {});
  fs::rename(built, package);
  fs::remove_all(source);
}

void BM_Install(benchmark::State& state) {
  const fs::path prefix = kCache / "prefix";
  fs::remove_all(prefix);
  fs::create_directories(prefix);
  std::ofstream(prefix / "machine.profile") << "administrator=TRUE\n";
  auto platform = quillset::platform::posix::CreatePosixPlatform({prefix.string(), {"bench_installer"}});
  auto* msi = platform->platform().installer.Bind();
  const std::string package = platform->paths().ToWindows(PackageOf(static_cast<int>(state.range(0))).string());
  for (auto _ : state) {
    if (msi->MsiInstallProductA(package.c_str(), "ADDLOCAL=ALL") != 0) {
      state.SkipWithError("installation failed");
      break;
    }
    state.PauseTiming();
    if (msi->MsiInstallProductA(package.c_str(), "REMOVE=ALL") != 0) state.SkipWithError("removal failed");
    state.ResumeTiming();
  }
  fs::remove_all(prefix);
}

void BM_Remove(benchmark::State& state) {
  const fs::path prefix = kCache / "prefix";
  fs::remove_all(prefix);
  fs::create_directories(prefix);
  std::ofstream(prefix / "machine.profile") << "administrator=TRUE\n";
  auto platform = quillset::platform::posix::CreatePosixPlatform({prefix.string(), {"bench_installer"}});
  auto* msi = platform->platform().installer.Bind();
  const std::string package = platform->paths().ToWindows(PackageOf(static_cast<int>(state.range(0))).string());
  for (auto _ : state) {
    state.PauseTiming();
    if (msi->MsiInstallProductA(package.c_str(), "ADDLOCAL=ALL") != 0) {
      state.SkipWithError("installation failed");
      break;
    }
    state.ResumeTiming();
    if (msi->MsiInstallProductA(package.c_str(), "REMOVE=ALL") != 0) {
      state.SkipWithError("removal failed");
      break;
    }
  }
  fs::remove_all(prefix);
}

void BM_Msiextract(benchmark::State& state) {
  const fs::path target = kCache / "out-msiextract";
  const std::string command =
      "msiextract -C '" + target.string() + "' '" + PackageOf(static_cast<int>(state.range(0))).string() + "' > /dev/null";
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(target);
    fs::create_directories(target);
    state.ResumeTiming();
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("msiextract failed");
      break;
    }
  }
  fs::remove_all(target);
}

// Side by side per shape, so that both ratios are measured under the same load.
BENCHMARK(BM_Install)->Arg(kFolders)->Arg(kFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2)->Repetitions(3);
BENCHMARK(BM_Remove)->Arg(kFolders)->Arg(kFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2)->Repetitions(3);
BENCHMARK(BM_Msiextract)->Arg(kFolders)->Arg(kFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2)->Repetitions(3);

void PrintRatios(const quillset::bench::TimesReporter& times, std::ostream& out) {
  for (int components : kShapes) {
    const std::string shape = "/" + std::to_string(components);
    auto install = times.Best("BM_Install" + shape), extract = times.Best("BM_Msiextract" + shape);
    if (!install || !extract) continue;
    out << components << " components: installation " << *install * 1000 << " ms, msiextract " << *extract * 1000
        << " ms (best), ratio (msiextract time / installation time) " << *extract / *install << ", of the medians "
        << *times.Median("BM_Msiextract" + shape) / *times.Median("BM_Install" + shape) << "\n";
    if (auto removal = times.Best("BM_Remove" + shape)) {
      out << components << " components: removal " << *removal * 1000 << " ms (best), " << *removal / *install
          << " of the installation time\n";
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  fs::create_directories(kCache);
  for (int components : kShapes) {
    MakePackage(components);
    std::cout << "package " << PackageOf(components).string() << ", " << fs::file_size(PackageOf(components)) / (1 << 20)
              << " MB, " << kFiles << " files in " << components << " components\n";
  }
  quillset::bench::TimesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintRatios(reporter, std::cout);
  benchmark::Shutdown();
  return 0;
}
