// tc-query: evaluates a formula on a record, lists the records a search finds, exports records,
// imports a file or lists duplicates, from the shell. Each subcommand is set up by one function
// and run by another.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "query/query.h"

namespace {

// Builds the current local time for the queries. localtime_r supplies years since 1900 and a month
// from 0, so both are shifted. The centiseconds come from the millisecond count: for example
// 1712345678934 ms gives 934 after % 1000, and 93 after / 10.
tc::DateTime clock_now() {
  const auto t = std::chrono::system_clock::now();
  const std::time_t secs = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  localtime_r(&secs, &tm);
  // Only the sub-second part of the epoch count is kept, so this always lies in 0..99.
  const auto cs =
      std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count() % 1000 /
      10;
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,          tm.tm_hour,
          tm.tm_min,         tm.tm_sec,     static_cast<int>(cs)};
}

// Writes all of s to standard output; false when it cannot.
bool write_out(std::string_view s) {
  // A single write may take fewer bytes than asked, so the loop goes on until the view is used up,
  // dropping from its front what was written.
  while (!s.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, s.data(), s.size());
    // A write cut short by a signal before any byte went out is tried again, not treated as a
    // failure.
    if (n < 0 && errno == EINTR) continue;
    // Any other error, or a write of zero bytes, ends the loop with false so it cannot spin
    // forever on a stream that accepts nothing.
    if (n <= 0) return false;
    s.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Turns a query's outcome into the exit status. The message goes to standard error only when the
// status is not QUERY_OK, and the status itself is returned for main to pass to the shell.
int finish(const tc::QueryOutcome& r) {
  if (r.status != tc::QUERY_OK) std::fprintf(stderr, "tc-query: %s\n", r.message.c_str());
  return r.status;
}

// A database named on the command line: what every subcommand starts with.
struct Database {
  // Filled by the two positional arguments that add_database registers, before any positional of
  // the subcommand itself.
  std::string dir, name;
};

// Registered first in every subcommand, so DIR and NAME always lead its positional arguments:
// `eval DIR NAME RECNO FORMULA`.
void add_database(CLI::App& cmd, Database& db) {
  cmd.add_option("DIR", db.dir, "the directory that holds the database")->required();
  cmd.add_option("NAME", db.name, "the database's name, in any case")->required();
}

// ---- eval

struct EvalArgs {
  Database db;
  long long recno = 0;
  std::string formula;
  // 0 stands for no --field, because PositiveNumber rejects 0 and negative values when the option
  // is given.
  int field = 0;
};

// Every add_ function follows this pattern. The callback runs only if parsing chose this
// subcommand, and then stores in `run` a lambda that holds `a` by reference. main calls that
// lambda after parsing, while `a` still lives in main's frame.
void add_eval(CLI::App& app, EvalArgs& a, std::function<int()>& run) {
  CLI::App* cmd = app.add_subcommand("eval", "Evaluate a formula on one record");
  add_database(*cmd, a.db);
  cmd->add_option("RECNO", a.recno, "the record's number (blank beyond the last)")->required();
  cmd->add_option("FORMULA", a.formula, "the formula")->required();
  cmd->add_option("--field", a.field, "show the result as formula field N would store it")
      ->check(CLI::PositiveNumber);
  cmd->callback([&] {
    run = [&] {
      std::string out;
      const tc::QueryOutcome r = tc::query_eval(tc::host_files(), a.db.dir, a.db.name, a.recno,
                                                a.formula, a.field, clock_now(), out);
      // The result is written, with a newline, only on success. A failed write returns
      // QUERY_FAILED straight away, skipping finish, so no message is printed.
      if (r.status == tc::QUERY_OK && !write_out(out + "\n")) return tc::QUERY_FAILED;
      return finish(r);
    };
  });
}

// ---- find

struct FindArgs {
  Database db;
  std::string criteria;
};

void add_find(CLI::App& app, FindArgs& a, std::function<int()>& run) {
  CLI::App* cmd =
      app.add_subcommand("find", "List the numbers of the records that match, in index order");
  add_database(*cmd, a.db);
  cmd->add_option("CRITERIA", a.criteria, "criteria as the find takes them, or ALL")->required();
  cmd->callback([&] {
    run = [&] {
      // The sink's chunks go through this flag. Once a write fails, `ok && ...` short-circuits and
      // the later chunks are dropped. After the query the failure takes precedence over its own
      // status.
      bool ok = true;
      const tc::QueryOutcome r =
          tc::query_find(tc::host_files(), a.db.dir, a.db.name, a.criteria, clock_now(),
                         [&](std::string_view s) { ok = ok && write_out(s); });
      if (!ok) return tc::QUERY_FAILED;
      return finish(r);
    };
  });
}

// ---- export

struct ExportArgs {
  Database db;
  // These defaults must be keys of kFormats and kEncodings, because the run lambda looks them up
  // with at().
  std::string format = "csv";
  std::string output = "-";
  std::vector<std::string> fields;
  bool no_header = false;
  std::string encoding = "utf8";
  bool iso_dates = false, plain_numbers = false;
  std::string where = "ALL";
};

// The keys are lower case. IsMember with ignore_case accepts any case on the command line, and the
// run lambda lowers the text before at(), so a value that passed the check always has a key here.
const std::map<std::string, tc::ExportFormat> kFormats = {
    {"csv", tc::ExportFormat::Csv},      {"semicolon", tc::ExportFormat::Semicolon},
    {"tab", tc::ExportFormat::Tab},      {"jsonl", tc::ExportFormat::Jsonl},
    {"fixed", tc::ExportFormat::Fixed},  {"merge", tc::ExportFormat::Merge},
    {"sqlite", tc::ExportFormat::Sqlite}};
const std::map<std::string, tc::OutputEncoding> kEncodings = {
    {"utf8", tc::OutputEncoding::Utf8},
    {"utf8-bom", tc::OutputEncoding::Utf8Bom},
    {"cp437", tc::OutputEncoding::Cp437}};

void add_export(CLI::App& app, ExportArgs& a, std::function<int()>& run) {
  CLI::App* cmd = app.add_subcommand(
      "export", "Write the records (never deleted ones) in index order for other programs");
  add_database(*cmd, a.db);
  cmd->add_option("--format", a.format,
                  "csv, semicolon or tab (RFC 4180), jsonl (JSON Lines), fixed (with a layout "
                  "file beside a named output), merge (the label program's mail-merge file) or "
                  "sqlite (a named output only)")
      ->check(CLI::IsMember(kFormats, CLI::ignore_case).description(""))
      ->option_text("csv|semicolon|tab|jsonl|fixed|merge|sqlite");
  cmd->add_option("--output,-o", a.output,
                  "the file written, whole or not at all; - or none: "
                  "standard output");
  cmd->add_option("--fields", a.fields, "the fields written, in this order (default: all)")
      ->delimiter(',')
      ->option_text("A,B,..");
  cmd->add_flag("--no-header", a.no_header, "no row of field names (csv, semicolon, tab)");
  cmd->add_option("--encoding", a.encoding,
                  "utf8 (default), utf8-bom, or cp437: the bytes as stored")
      ->check(CLI::IsMember(kEncodings, CLI::ignore_case).description(""))
      ->option_text("utf8|utf8-bom|cp437");
  cmd->add_flag("--iso-dates", a.iso_dates, "dates as YYYY-MM-DD");
  cmd->add_flag("--plain-numbers", a.plain_numbers,
                "numbers without dollar signs or commas, a minus sign for parentheses");
  cmd->add_option("--where", a.where, "criteria as the find takes them (default: ALL)");
  cmd->footer(
      "Numeric values that hold no number are written empty (null in jsonl and sqlite).\n"
      "Exit status: 0 records written, 1 none matched (nothing written), 2 an error.");
  cmd->callback([&] {
    run = [&] {
      tc::ExportRequest req;
      // For example, --format JSONL passes the check and becomes "jsonl" here.
      req.format = kFormats.at(CLI::detail::to_lower(a.format));
      // Both "-" and an empty argument become an empty path, which the request takes as standard
      // output.
      req.path = a.output == "-" ? std::string() : a.output;
      // The check comes before any database work, so an sqlite export with no file reads nothing.
      if (req.path.empty() && req.format == tc::ExportFormat::Sqlite)
        return finish({tc::QUERY_FAILED, "an sqlite export needs --output FILE"});
      req.header_row = !a.no_header;
      req.encoding = kEncodings.at(CLI::detail::to_lower(a.encoding));
      // The value styles are changed only when their flag is given; otherwise the request keeps
      // its own defaults.
      if (a.iso_dates) req.values.dates = tc::DateStyle::Iso;
      if (a.plain_numbers) req.values.numbers = tc::NumberStyle::Plain;
      req.criteria = a.where;
      req.now = clock_now();
      bool ok = true;
      const tc::QueryOutcome r =
          tc::query_export(tc::host_files(), a.db.dir, a.db.name, req, a.fields,
                           [&](std::string_view s) { ok = ok && write_out(s); });
      if (!ok) return tc::QUERY_FAILED;
      return finish(r);
    };
  });
}

// ---- report

struct ReportArgs {
  Database db;
  std::string format;
  std::string output = "-";
};

void add_report(CLI::App& app, ReportArgs& a, std::function<int()>& run) {
  CLI::App* cmd =
      app.add_subcommand("report", "Print a saved report format to a file or the screen");
  add_database(*cmd, a.db);
  // The name is passed as typed. The help says any case is accepted, which is left to
  // query_report.
  cmd->add_option("FORMAT", a.format, "the report format's name (FORMAT.RPT in DIR), in any case")
      ->required();
  cmd->add_option("--output,-o", a.output,
                  "the file written, whole or not at all; - or none: standard output");
  cmd->footer(
      "The report's text as a disk file gets it: CR LF line ends, a form feed between pages.\n"
      "Exit status: 0 printed, 1 no record selected (nothing written), 2 an error.");
  cmd->callback([&] {
    run = [&] {
      bool ok = true;
      // "-" becomes an empty path here as well, meaning the report's text goes to the sink.
      const tc::QueryOutcome r = tc::query_report(
          tc::host_files(), a.db.dir, a.db.name, a.format, a.output == "-" ? "" : a.output,
          clock_now(), [&](std::string_view s) { ok = ok && write_out(s); });
      if (!ok) return tc::QUERY_FAILED;
      return finish(r);
    };
  });
}

// ---- import

struct ImportArgs {
  Database db;
  std::string file;
  std::string format;
  std::string layout;
  std::string delimiter;
  bool no_header = false;
  std::string encoding = "utf8";
  // Every flag starts false, so its default holds unless the flag is given.
  bool decimal_comma = false, day_month = false, dry_run = false;
  std::vector<std::string> map;
};

// As with the export maps, the keys are lower case to match the lowered lookups in the run lambda.
const std::map<std::string, tc::ImportFormat> kImportFormats = {
    {"csv", tc::ImportFormat::Csv},          {"semicolon", tc::ImportFormat::Semicolon},
    {"tab", tc::ImportFormat::Tab},          {"jsonl", tc::ImportFormat::Jsonl},
    {"fixed", tc::ImportFormat::Fixed},      {"merge", tc::ImportFormat::Merge},
    {"database", tc::ImportFormat::Database}};
const std::map<std::string, tc::SourceEncoding> kSourceEncodings = {
    {"utf8", tc::SourceEncoding::Utf8},
    {"cp437", tc::SourceEncoding::Cp437},
    {"windows-1252", tc::SourceEncoding::Windows1252}};

void add_import(CLI::App& app, ImportArgs& a, std::function<int()>& run) {
  CLI::App* cmd = app.add_subcommand(
      "import", "Append the rows of a file or another database as records, under a journal");
  add_database(*cmd, a.db);
  cmd->add_option("FILE", a.file,
                  "the source; for --format database the other database's .HDR file")
      ->required();
  cmd->add_option("--format", a.format,
                  "csv, semicolon or tab, jsonl, fixed (with a layout file), merge (the label "
                  "program's mail-merge file) or database (default: jsonl for a .jsonl file, "
                  "else delimited by the delimiter guessed)")
      ->check(CLI::IsMember(kImportFormats, CLI::ignore_case).description(""))
      ->option_text("csv|semicolon|tab|jsonl|fixed|merge|database");
  cmd->add_option("--layout", a.layout,
                  "the layout file of a fixed-width source (default: FILE's name with .LAY)");
  cmd->add_option("--delimiter", a.delimiter,
                  "the delimiter of a delimited source: one character or tab")
      ->option_text("C");
  cmd->add_flag("--no-header", a.no_header,
                "the first row is a record, not the column names (csv, semicolon, tab)");
  cmd->add_option("--encoding", a.encoding,
                  "utf8 (default; a BOM is skipped), cp437 or windows-1252; characters code page "
                  "437 lacks are transliterated and counted")
      ->check(CLI::IsMember(kSourceEncodings, CLI::ignore_case).description(""))
      ->option_text("utf8|cp437|windows-1252");
  cmd->add_flag("--decimal-comma", a.decimal_comma, "numbers are written 1.234,5");
  cmd->add_flag("--day-month", a.day_month, "dates are day/month/year");
  cmd->add_option("--map", a.map,
                  "fill FIELD from COLUMN (a column name or position from 1; empty leaves the "
                  "field blank), over the mapping by column names, else by position; once a "
                  "field")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->option_text("FIELD=COLUMN");
  cmd->add_flag("--dry-run", a.dry_run,
                "read the whole source and show the counts, the mapping and the first refusals; "
                "write nothing");
  cmd->footer(
      "Formula fields are computed. A refused row is listed and written to NAME.REJ; the\n"
      "tc-exp menu's \"Undo the last import\" takes the whole run back.\n"
      "Exit status: 0 records imported, 1 none (every row refused, or none), 2 an error.");
  cmd->callback([&] {
    run = [&] {
      tc::QueryImportRequest req;
      req.source.path = a.file;
      // Without --format, guess_format is set and source.format keeps the request's default, since
      // this step never assigns it.
      req.guess_format = a.format.empty();
      if (!a.format.empty()) req.source.format = kImportFormats.at(CLI::detail::to_lower(a.format));
      req.source.layout_path = a.layout;
      // An empty --delimiter means it was not given, and the request's default delimiter stays.
      if (!a.delimiter.empty()) {
        // "tab" in any case, or the two characters backslash and t, give a tab. Otherwise one
        // character is taken, except a double quote, CR or LF. So ";" gives ';', while ",," or
        // "\"" fail with the message below.
        if (CLI::detail::to_lower(a.delimiter) == "tab" || a.delimiter == "\\t")
          req.source.delimiter = '\t';
        else if (a.delimiter.size() == 1 && a.delimiter != "\"" && a.delimiter != "\r" &&
                 a.delimiter != "\n")
          req.source.delimiter = a.delimiter[0];
        else
          return finish({tc::QUERY_FAILED, "--delimiter takes one character or tab"});
      }
      // --no-header is inverted into header_row, as in the export.
      req.source.header_row = !a.no_header;
      req.source.encoding = kSourceEncodings.at(CLI::detail::to_lower(a.encoding));
      req.options.decimal_comma = a.decimal_comma;
      if (a.day_month) req.options.date_order = tc::DateOrder::DayMonth;
      // Each --map value is split at its first '='. "CITY=3" maps CITY to column "3". "NOTE="
      // gives an empty column, which the help says leaves the field blank. "A=B=C" gives field A
      // and column "B=C".
      for (const std::string& m : a.map) {
        const size_t eq = m.find('=');
        // A value without '=' stops the run before any import is attempted.
        if (eq == std::string::npos)
          return finish({tc::QUERY_FAILED, "--map takes FIELD=COLUMN, not " + m});
        req.map.emplace_back(m.substr(0, eq), m.substr(eq + 1));
      }
      req.dry_run = a.dry_run;
      req.now = clock_now();
      bool ok = true;
      // `to` makes one sink for each descriptor, and both share `ok` by reference. Standard output
      // goes through write_out and can clear the flag. Standard error goes through fwrite, whose
      // result is not checked, so it never affects the exit status.
      const auto to = [&ok](int fd) {
        return [&ok, fd](std::string_view s) {
          if (fd == STDOUT_FILENO)
            ok = ok && write_out(s);
          else
            std::fwrite(s.data(), 1, s.size(), stderr);
        };
      };
      const tc::QueryOutcome r = tc::query_import(tc::host_files(), a.db.dir, a.db.name, req,
                                                  to(STDOUT_FILENO), to(STDERR_FILENO));
      // A failed write to standard output takes precedence over the import's own outcome.
      if (!ok) return tc::QUERY_FAILED;
      return finish(r);
    };
  });
}

// ---- dups

struct DupsArgs {
  Database db;
  std::vector<std::string> keys;
  // The default must pass parse_match; "exact" does.
  std::string match = "exact";
  std::vector<std::string> other;
  std::vector<std::string> other_keys;
  bool not_there = false;
};

// "exact", "sound", "words" or "first:N"; false for anything else.
bool parse_match(const std::string& text, tc::DupRule& rule) {
  const std::string m = CLI::detail::to_lower(text);
  if (m == "exact" || m == "sound" || m == "words") {
    rule.match = m == "exact"   ? tc::DupMatch::Exact
                 : m == "sound" ? tc::DupMatch::Sound
                                : tc::DupMatch::Words;
    return true;
  }
  // rfind from position 0 can only match at the start, so it is 0 exactly when m begins with the
  // prefix.
  const std::string_view prefix = "first:";
  if (m.rfind(prefix, 0) != 0 || m.size() == prefix.size() || m.size() > prefix.size() + 4 ||
      m.find_first_not_of("0123456789", prefix.size()) != std::string::npos)
    return false;
  rule.match = tc::DupMatch::First;
  rule.first = std::stoi(m.substr(prefix.size()));
  return rule.first >= 1;
}

void add_dups(CLI::App& app, DupsArgs& a, std::function<int()>& run) {
  CLI::App* cmd = app.add_subcommand(
      "dups", "List the records whose key fields match another's, group after group");
  add_database(*cmd, a.db);
  // A comma list and repeated --key options both fill `keys`. The limit of one to three fields is
  // not checked here.
  cmd->add_option("--key", a.keys, "one to three key fields, by name or number")
      ->required()
      ->delimiter(',')
      ->option_text("FIELD[,FIELD...]");
  cmd->add_option("--match", a.match,
                  "exact (case and blanks ignored, the default), sound (the sound code of SOUNDS "
                  "LIKE, field by field), words (the same words in any order, punctuation "
                  "ignored) or first:N (the first N characters)")
      ->option_text("exact|sound|words|first:N");
  // expected(2) makes a given --other carry exactly two values, and the two options below may
  // appear only alongside it.
  CLI::Option* other =
      cmd->add_option("--other", a.other,
                      "list the records that are also in database NAME2 of DIR2 (only read), "
                      "its fields paired with the key fields by name")
          ->expected(2)
          ->option_text("DIR2 NAME2");
  cmd->add_option("--other-key", a.other_keys,
                  "the other database's fields compared with the key fields, in their order")
      ->delimiter(',')
      ->needs(other)
      ->option_text("FIELD[,FIELD...]");
  cmd->add_flag("--not-there", a.not_there, "the records that are not in the other database")
      ->needs(other);
  cmd->footer(
      "One record a line: its number, a tab and its key fields (tab-separated, UTF-8); a blank\n"
      "line between groups. Groups come in index order of their first record, deleted records\n"
      "and records whose key fields are all blank never. With --other, records here sharing a\n"
      "key form one group, a record alone a group of its own.\n"
      "Exit status: 0 groups listed, 1 none, 2 an error.");
  cmd->callback([&] {
    run = [&] {
      tc::QueryDupsRequest req;
      req.keys = a.keys;
      if (!parse_match(a.match, req.rule))
        return finish(
            {tc::QUERY_FAILED, "--match takes exact, sound, words or first:N, not " + a.match});
      // A non-empty `other` therefore holds exactly DIR2 and NAME2, so both indexes exist.
      if (!a.other.empty()) {
        req.other_dir = a.other[0];
        req.other_name = a.other[1];
      }
      req.other_keys = a.other_keys;
      req.not_there = a.not_there;
      bool ok = true;
      const tc::QueryOutcome r =
          tc::query_dups(tc::host_files(), a.db.dir, a.db.name, req,
                         [&](std::string_view s) { ok = ok && write_out(s); });
      if (!ok) return tc::QUERY_FAILED;
      return finish(r);
    };
  });
}

}  // namespace

// The argument structs and `run` live here for the whole of parsing and running, since the
// callbacks and lambdas refer to them. require_subcommand(1) makes parsing succeed only with
// exactly one subcommand, whose callback sets `run`.
int main(int argc, char** argv) {
  CLI::App app(
      "Formulas, searches, exports, imports, duplicates and reports on a Tallycrafter database, "
      "from the shell.",
      "tc-query");
  app.require_subcommand(1);
  std::function<int()> run;
  EvalArgs eval;
  FindArgs find;
  ExportArgs exp;
  ImportArgs imp;
  DupsArgs dups;
  ReportArgs rpt;
  add_eval(app, eval, run);
  add_find(app, find, run);
  add_export(app, exp, run);
  add_import(app, imp, run);
  add_dups(app, dups, run);
  add_report(app, rpt, run);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help, the program's or a subcommand's.
    if (e.get_exit_code() == 0) return app.exit(e);
    // Any other parse error, such as a missing required argument, a value outside its list, or
    // --other-key without --other, is reported through finish like a query failure, with a hint to
    // see the help.
    return finish({tc::QUERY_FAILED, std::string(e.what()) + " (see tc-query --help)"});
  }
  // Only the chosen subcommand's callback has run by now, so `run` is that subcommand's lambda.
  return run();
}
