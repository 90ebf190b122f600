// The layout change of a database: converted records and the new header written beside the old
// files, renamed into place in an order that an interruption can always finish or undo.
#include "common/convert.h"

#include <algorithm>
#include <cstring>

#include "common/datafile.h"
#include "common/errors.h"
#include "common/header.h"
#include "common/indexfile.h"

namespace tc {

namespace {

constexpr size_t BLOCK_BYTES = size_t{1} << 20;

uint64_t record_length(const FIELDTABLE& ft) {
  uint64_t n = 1;
  for (int f = 1; f <= ft.NFIELDS; ++f)
    n += static_cast<uint64_t>(std::max<int16_t>(ft.FLEN[f], 0));
  return n;
}

// One run of bytes copied from an old record to the new one.
struct Piece {
  size_t from, to, len;
};

// The copies that turn an old record into a new one laid over a blank record: each field's
// common part, runs that stay together merged into one, and the status byte last.
std::vector<Piece> plan_pieces(const std::vector<int16_t>& old_lens, const FIELDTABLE& new_ft,
                               size_t old_reclen, size_t new_reclen) {
  std::vector<Piece> pieces;
  size_t from = 0, to = 0;
  const size_t nold = old_lens.size();
  for (int f = 1; f <= new_ft.NFIELDS; ++f) {
    const size_t newlen = static_cast<size_t>(std::max<int16_t>(new_ft.FLEN[f], 0));
    if (static_cast<size_t>(f) <= nold) {
      const size_t oldlen = static_cast<size_t>(std::max<int16_t>(old_lens[f - 1], 0));
      const size_t len = std::min(oldlen, newlen);
      if (len > 0) {
        if (!pieces.empty() && pieces.back().from + pieces.back().len == from &&
            pieces.back().to + pieces.back().len == to)
          pieces.back().len += len;
        else
          pieces.push_back({from, to, len});
      }
      from += oldlen;
    }
    to += newlen;
  }
  pieces.push_back({old_reclen - 1, new_reclen - 1, 1});
  return pieces;
}

// Step 1: the converted records and an end marker, written whole and synced under a temporary
// name (kept in `temp` while it exists), then given the name out_path.
void write_converted_records(FileSystem& fs, const std::string& dta_path,
                             const std::string& out_path, std::string& temp,
                             const std::vector<int16_t>& old_lens, const FIELDTABLE& new_ft,
                             int64_t reccount, const std::function<void(int64_t)>& progress) {
  uint64_t old_sum = 0;
  for (int16_t len : old_lens) old_sum += static_cast<uint64_t>(std::max<int16_t>(len, 0));
  const size_t old_reclen = static_cast<size_t>(old_sum + 1);
  const size_t new_reclen = static_cast<size_t>(record_length(new_ft));
  const std::vector<Piece> pieces = plan_pieces(old_lens, new_ft, old_reclen, new_reclen);
  const std::string blank(new_reclen, ' ');

  auto in = fs.open(dta_path, OpenMode::Read);
  auto out = create_temp(fs, out_path, temp);

  const size_t in_records = std::max<size_t>(1, BLOCK_BYTES / old_reclen);
  const size_t out_records = std::max<size_t>(1, BLOCK_BYTES / new_reclen);
  std::vector<char> ibuf(in_records * old_reclen);
  std::vector<char> obuf(out_records * new_reclen);
  size_t ofill = 0;
  uint64_t out_off = 0;
  auto flush = [&] {
    out->write_at(out_off, obuf.data(), ofill);
    out_off += ofill;
    ofill = 0;
  };

  int64_t r = 1;
  while (r <= reccount) {
    const size_t batch =
        static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(in_records), reccount - r + 1));
    const size_t want = batch * old_reclen;
    const size_t got = in->read_at(static_cast<uint64_t>(r - 1) * old_reclen, ibuf.data(), want);
    // A file cut short reads as blanks, as a record read does.
    if (got < want) std::memset(ibuf.data() + got, ' ', want - got);
    for (size_t i = 0; i < batch; ++i, ++r) {
      if (progress) progress(r);
      if (ofill == obuf.size()) flush();
      char* dst = obuf.data() + ofill;
      const char* src = ibuf.data() + i * old_reclen;
      std::memcpy(dst, blank.data(), new_reclen);
      for (const Piece& p : pieces) std::memcpy(dst + p.to, src + p.from, p.len);
      ofill += new_reclen;
    }
  }
  if (ofill == obuf.size()) flush();
  std::string mark = blank;
  mark[0] = END_MARK;
  mark.back() = STATUS_CR;
  std::memcpy(obuf.data() + ofill, mark.data(), new_reclen);
  ofill += new_reclen;
  flush();
  out->sync();
  out.reset();
  fs.replace(temp, out_path);
  temp.clear();
}

// Step 2: the header beside the old one; complete before it takes its name.
void write_converted_header(FileSystem& fs, const std::string& hdr_path, const FIELDTABLE& ft,
                            std::string& temp) {
  const std::string bytes = format_header(ft);
  {
    auto f = create_temp(fs, converted_header_path(hdr_path), temp);
    f->write_at(0, bytes.data(), bytes.size());
    f->sync();
  }
  fs.replace(temp, converted_header_path(hdr_path));
  temp.clear();
  fs.sync_dir(dir_of(hdr_path));
}

void remove_if_there(FileSystem& fs, const std::string& path) {
  if (fs.exists(path)) fs.remove(path);
}

}  // namespace

std::string converted_data_path(const std::string& dta_path) { return dta_path + ".tc-conv"; }
std::string converted_header_path(const std::string& hdr_path) { return hdr_path + ".tc-conv"; }

uint64_t conversion_bytes(const FIELDTABLE& new_ft, int64_t reccount) {
  return record_length(new_ft) * static_cast<uint64_t>(std::max<int64_t>(reccount, 0) + 1);
}

void convert_database(FileSystem& fs, const std::string& dta_path, const std::string& hdr_path,
                      const std::vector<int16_t>& old_lens, const FIELDTABLE& new_ft,
                      int64_t reccount, const std::function<void(int64_t)>& progress,
                      const std::string& srt_path) {
  const std::string new_dta = converted_data_path(dta_path);
  const std::string new_hdr = converted_header_path(hdr_path);
  bool unfinished = false;
  try {
    unfinished = fs.exists(new_hdr);
  } catch (const TcError& e) {
    throw TcError(e.number(), OP_CONVERT, e.what());
  }
  // A complete new header left by an interrupted change must be settled first (when the database
  // is opened): it may be the only header that matches the data.
  if (unfinished)
    throw TcError(ERR_FILE_EXISTS, OP_CONVERT, new_hdr + ": an earlier change is unfinished");
  bool data_in_place = false;
  std::string data_temp, header_temp;
  try {
    write_converted_records(fs, dta_path, new_dta, data_temp, old_lens, new_ft, reccount, progress);
    // The converted data must be on disk under its name before a new header can point to it.
    fs.sync_dir(dir_of(new_dta));
    write_converted_header(fs, hdr_path, new_ft, header_temp);
    fs.replace(new_dta, dta_path);
    data_in_place = true;
    fs.sync_dir(dir_of(dta_path));
    // Not earlier: until the converted data is in place an interruption is undone, and the old
    // index still fits the old data.
    if (!srt_path.empty()) write_sort_state(fs, srt_path, SortState{SORT_REBUILD, 0});
    fs.replace(new_hdr, hdr_path);
    fs.sync_dir(dir_of(hdr_path));
  } catch (const TcError& e) {
    if (!data_in_place) {
      try {
        // The header first: converted data without a new header is always thrown away.
        remove_if_there(fs, new_hdr);
        fs.sync_dir(dir_of(new_hdr));
        if (!header_temp.empty()) remove_if_there(fs, header_temp);
        if (!data_temp.empty()) remove_if_there(fs, data_temp);
        remove_if_there(fs, new_dta);
      } catch (const TcError&) {
        // The first failure is the one to report; recover_definition_change tidies up.
      }
    }
    throw TcError(e.number(), OP_CONVERT, e.what());
  }
}

UnfinishedChange unfinished_change(FileSystem& fs, const std::string& dta_path,
                                   const std::string& hdr_path) {
  const bool header_ready = fs.exists(converted_header_path(hdr_path));
  const bool data_waiting = fs.exists(converted_data_path(dta_path));
  if (header_ready && !data_waiting) return UnfinishedChange::Finish;
  return header_ready || data_waiting ? UnfinishedChange::Undo : UnfinishedChange::None;
}

void recover_definition_change(FileSystem& fs, const std::string& dta_path,
                               const std::string& hdr_path, const std::string& srt_path) {
  const std::string new_dta = converted_data_path(dta_path);
  const std::string new_hdr = converted_header_path(hdr_path);
  switch (unfinished_change(fs, dta_path, hdr_path)) {
    case UnfinishedChange::Finish:
      // The converted data is in place: only the header is missing. The old index no longer
      // fits, and the change may not have come as far as saying so: say it before the new
      // header makes the records readable.
      if (!srt_path.empty()) write_sort_state(fs, srt_path, SortState{SORT_REBUILD, 0});
      fs.replace(new_hdr, hdr_path);
      fs.sync_dir(dir_of(hdr_path));
      break;
    case UnfinishedChange::Undo:
      // The old data is still in place: undo, the header first so that a second interruption
      // cannot leave a new header without its data waiting.
      remove_if_there(fs, new_hdr);
      fs.sync_dir(dir_of(new_hdr));
      fs.remove(new_dta);
      break;
    case UnfinishedChange::None:
      break;
  }
  // What a change killed while writing left under temporary names.
  remove_temps(fs, new_dta);
  remove_temps(fs, new_hdr);
}

}  // namespace tc
