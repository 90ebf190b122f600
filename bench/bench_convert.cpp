// Changing field lengths of 100,000 records on the host, against copying the data file twice.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/convert.h"
#include "common/header.h"

namespace tc {
namespace {

namespace fs = std::filesystem;

// The record count, used both to build the data file and to scale the items and bytes counters, so
// both benchmarks report per record.
constexpr int64_t RECORDS = 100000;

FIELDTABLE old_table() {
  return make_field_table({{"NAME", TYPE_C, 20, 4},
                           {"STREET", TYPE_C, 30},
                           {"CITY", TYPE_C, 15},
                           {"STATE", TYPE_C, 2},
                           {"ZIP", TYPE_N, 10}});
}

// NAME lengthened, STREET shortened.
FIELDTABLE new_table() {
  FIELDTABLE ft = old_table();
  // FLEN counts from 1, so slot 1 is NAME and slot 2 is STREET: NAME goes from 20 to 26 and STREET
  // from 30 to 24, so the field lengths still sum to 77.
  ft.FLEN[1] = 26;
  ft.FLEN[2] = 24;
  // Called after the lengths change so that the values derived from them follow the new lengths.
  derive_field_values(ft);
  return ft;
}

class Database {
 public:
  Database() {
    // mkdtemp rewrites the trailing XXXXXX in place, which is why it gets the string's mutable
    // buffer; without a directory nothing can run, so failure aborts.
    std::string tmpl = (fs::temp_directory_path() / "tc-bench-convert-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
    dir_ = tmpl;
    const FIELDTABLE ft = old_table();
    std::string data;
    // One record more than RECORDS, for the end marker.
    data.reserve(static_cast<size_t>((RECORDS + 1) * ft.RECLEN));
    for (int64_t r = 1; r <= RECORDS; ++r) {
      std::string rec = "NAME " + std::to_string(r);
      rec.resize(20, ' ');
      std::string street = std::to_string(r * 7) + " MAIN STREET";
      street.resize(30, ' ');
      std::string city = "SPRINGFIELD";
      city.resize(15, ' ');
      // r % 90000 keeps the ZIP at five digits (10000 to 99999); the insert right-aligns it in its
      // 10 characters, e.g. r = 1 gives five spaces then 10001.
      std::string zip = std::to_string(10000 + r % 90000);
      zip.insert(0, 10 - zip.size(), ' ');
      data += rec + street + city + "IL" + zip + "\r";
    }
    // The end marker: a backslash padded to RECLEN − 1 characters, then the same '\r' that closes
    // each record.
    std::string mark(static_cast<size_t>(ft.RECLEN - 1), ' ');
    mark[0] = '\\';
    data += mark + "\r";
    // The records go to ORIGINAL.DTA, not DB.DTA; reset copies them into place before each use.
    write_file_atomic(host_files(), original(), data, "bench");
    write_file_atomic(host_files(), hdr(), format_header(ft), "bench");
  }
  ~Database() { fs::remove_all(dir_); }

  std::string original() const { return dir_ + "/ORIGINAL.DTA"; }
  std::string dta() const { return dir_ + "/DB.DTA"; }
  std::string hdr() const { return dir_ + "/DB.HDR"; }
  std::string at(const std::string& name) const { return dir_ + "/" + name; }

  // The old layout in place again.
  void reset() const {
    // Both files are restored, since convert_database is given both paths.
    fs::copy_file(original(), dta(), fs::copy_options::overwrite_existing);
    write_file_atomic(host_files(), hdr(), format_header(old_table()), "bench");
  }

 private:
  std::string dir_;
};

void BM_ConvertRecords(benchmark::State& state) {
  const Database db;
  const FIELDTABLE old_ft = old_table();
  const FIELDTABLE new_ft = new_table();
  // Slot 0 of FLEN is skipped, giving the NFIELDS old lengths in field order.
  const std::vector<int16_t> old_lens(old_ft.FLEN.begin() + 1,
                                      old_ft.FLEN.begin() + 1 + old_ft.NFIELDS);
  for (auto _ : state) {
    // The restore copy is kept out of the measured time.
    state.PauseTiming();
    db.reset();
    state.ResumeTiming();
    convert_database(host_files(), db.dta(), db.hdr(), old_lens, new_ft, RECORDS);
  }
  state.SetItemsProcessed(state.iterations() * RECORDS);
  state.SetBytesProcessed(state.iterations() * RECORDS * old_ft.RECLEN);
}
// Wall-clock time, since much of each run is file I/O and syncing rather than CPU.
BENCHMARK(BM_ConvertRecords)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same data file copied to two new files, each in 1 MiB blocks and synced, through the same
// file layer.
void BM_CopyDataFileTwice(benchmark::State& state) {
  const Database db;
  // DB.DTA exists only after reset, so it runs once before copying.
  db.reset();
  FileSystem& files = host_files();
  std::vector<char> buf(size_t{1} << 20);
  for (auto _ : state) {
    for (const char* name : {"COPY1.DTA", "COPY2.DTA"}) {
      auto in = files.open(db.dta(), OpenMode::Read);
      auto out = files.open(db.at(name), OpenMode::Create);
      uint64_t off = 0;
      for (;;) {
        const size_t n = in->read_at(off, buf.data(), buf.size());
        out->write_at(off, buf.data(), n);
        off += n;
        // A short read ends the copy; a file that is an exact multiple of 1 MiB takes one more
        // read that returns 0 and writes nothing.
        if (n < buf.size()) break;
      }
      out->sync();
    }
  }
  state.SetItemsProcessed(state.iterations() * RECORDS);
  // Counted at the old record length, as for the conversion, so the two are compared per byte.
  state.SetBytesProcessed(state.iterations() * RECORDS * old_table().RECLEN);
}
BENCHMARK(BM_CopyDataFileTwice)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tc
