// Opening a large database: the record count and sort state read few bytes; the index fit check
// reads the index once, in large pieces.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "common/datafile.h"
#include "common/handover.h"
#include "common/indexfile.h"

namespace tc {
namespace {

namespace fs = std::filesystem;

// A million records of 71 bytes, so the data file is about 71 MB.
constexpr int64_t RECORDS = 1000000;

// Passes everything to another file system and counts what its files read.
class CountingFiles : public FileSystem {
 public:
  // Only a reference is kept, so the inner file system must outlive this one.
  explicit CountingFiles(FileSystem& inner) : inner_(inner) {}

  std::unique_ptr<File> open(const std::string& path, OpenMode mode) override {
    // Each opened file is wrapped so that its reads add to this object's counters.
    return std::make_unique<CountingFile>(*this, inner_.open(path, mode));
  }
  bool exists(const std::string& p) override { return inner_.exists(p); }
  bool is_dir(const std::string& p) override { return inner_.is_dir(p); }
  void remove(const std::string& p) override { inner_.remove(p); }
  void rename(const std::string& f, const std::string& t) override { inner_.rename(f, t); }
  void replace(const std::string& f, const std::string& t) override { inner_.replace(f, t); }
  std::vector<DirEntry> list(const std::string& d) override { return inner_.list(d); }
  uint64_t free_bytes(const std::string& p) override { return inner_.free_bytes(p); }
  void sync_dir(const std::string& d) override { inner_.sync_dir(d); }
  std::string resolve_links(const std::string& p) override { return inner_.resolve_links(p); }

  // Totals over every file and every iteration; the benchmark divides them by the iteration count.
  uint64_t bytes_read = 0;
  uint64_t reads = 0;

 private:
  class CountingFile : public File {
   public:
    CountingFile(CountingFiles& owner, std::unique_ptr<File> inner)
        : owner_(owner), inner_(std::move(inner)) {}
    size_t read_at(uint64_t off, void* buf, size_t n) override {
      // Counts the bytes actually returned, not those asked for, and one read per call even when
      // it returns nothing.
      const size_t got = inner_->read_at(off, buf, n);
      owner_.bytes_read += got;
      ++owner_.reads;
      return got;
    }
    // Writes and other calls pass straight through and are not counted.
    void write_at(uint64_t off, const void* buf, size_t n) override {
      inner_->write_at(off, buf, n);
    }
    void append(const void* buf, size_t n) override { inner_->append(buf, n); }
    uint64_t size() override { return inner_->size(); }
    void truncate(uint64_t len) override { inner_->truncate(len); }
    void sync() override { inner_->sync(); }

   private:
    // A reference back to the file system, so a file must not outlive the CountingFiles that
    // opened it.
    CountingFiles& owner_;
    std::unique_ptr<File> inner_;
  };

  FileSystem& inner_;
};

// Records of 71 bytes (one 70-character field), an end marker, a LARGE index and a .SRT line.
struct LargeDatabase {
  LargeDatabase() {
    dir = fs::temp_directory_path() / ("tc-bench-open-" + std::to_string(getpid()));
    fs::create_directories(dir);
    ft.NFIELDS = 1;
    ft.IDXPTRSIZE = LARGEPTRSIZE;
    ft.FNAME[1] = "TEXT        ";
    ft.FTYPE[1] = TYPE_C;
    ft.FLEN[1] = 70;
    // Matches the 17 'X' characters that start each index entry built below.
    ft.FIDXLEN[1] = 17;
    ft.FROW[1] = 3;
    ft.FCOL[1] = 1;
    ft.PAGEFIELDS[1] = 1;
    derive_field_values(ft);
    std::string record(70, 'x');
    record += '\r';
    std::string data;
    data.reserve(static_cast<size_t>(RECORDS + 1) * record.size());
    for (int64_t r = 0; r < RECORDS; ++r) data += record;
    // The end marker is a backslash and 70 spaces, the same 71 bytes as a record.
    data += "\\" + std::string(70, ' ');
    write_file_atomic(host_files(), path("DTA"), data, "bench");
    std::string index;
    for (int64_t r = 1; r <= RECORDS; ++r)
      index += std::string(17, 'X') + encode_pointer(static_cast<float>(r), LARGEPTRSIZE);
    write_file_atomic(host_files(), path("IDX"), index, "bench");
    write_sort_state(host_files(), path("SRT"), {1, 1});
  }
  ~LargeDatabase() { fs::remove_all(dir); }
  std::string path(const char* ext) const { return (dir / (std::string("BIG.") + ext)).string(); }

  fs::path dir;
  FIELDTABLE ft;
};

void BM_OpenLargeDatabase(benchmark::State& state) {
  // Static: the million-record files are written once and kept for every run of the benchmark.
  static LargeDatabase db;
  // Made afresh on each call of the benchmark, so the counts cover that call's iterations only.
  CountingFiles files(host_files());
  HANDOVER h;
  h.FT = db.ft;
  for (auto _ : state) {
    // New file objects each iteration, so every open starts from scratch.
    DataFile dta(files, h.FT, db.path("DTA"));
    IndexFile idx(files, h.FT, db.path("IDX"));
    // Counts the records, reads the sort state and checks the index fits the records.
    benchmark::DoNotOptimize(check_index_on_open(dta, idx, files, db.path("SRT"), h));
    dta.close_data_file();
    idx.close_index_file();
  }
  // A million is exactly representable as a float, so the equality test is exact.
  if (h.RECCOUNT != static_cast<float>(RECORDS)) state.SkipWithError("wrong record count");
  const auto runs = static_cast<double>(state.iterations());
  state.counters["records"] = h.RECCOUNT;
  state.counters["file_bytes"] = static_cast<double>(fs::file_size(db.path("DTA")));
  // Average bytes and reads per open.
  state.counters["bytes_read"] = static_cast<double>(files.bytes_read) / runs;
  state.counters["reads"] = static_cast<double>(files.reads) / runs;
}
BENCHMARK(BM_OpenLargeDatabase);

}  // namespace
}  // namespace tc
