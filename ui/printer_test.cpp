// Tests of print jobs on file and command sinks, and of serial devices.
#include "ui/printer.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/errors.h"
#include "common/handover.h"
#include "tests/fakes/headless_console.h"
#include "tests/fakes/mem_files.h"

namespace tc {
namespace {

namespace stdfs = std::filesystem;

// Runs a statement and returns the error it throws.
TcError error_of(const std::function<void()>& f) {
  // Returns the TcError the statement throws. When nothing is thrown it returns an error numbered
  // 0, so a test's number check fails on the value instead of on an escaped exception.
  try {
    f();
  } catch (const TcError& e) {
    return e;
  }
  return TcError(0, "none");
}

// Runs one whole print run on the port. Each byte is cast to unsigned char so bytes above 127
// reach PRINTCHAR as 128-255 rather than as negative values.
void print(Ui& ui, int port, const std::string& text) {
  begin_print_job(ui, port);
  bool ready = true;
  // ready stays true only if every single byte was reported ready.
  for (char c : text) ready &= PRINTCHAR(ui, static_cast<unsigned char>(c), port) == PRINTER_READY;
  EXPECT_TRUE(ready);
  end_print_job(ui, port);
}

class PrinterTest : public ::testing::Test {
 protected:
  // Drive C maps to /c and DATAPATH is C:\DATA\, so a default sink writes into /c/data. That
  // directory has to exist before a default file can be appended to.
  PrinterTest() : ui(ho, con, fs) {
    ho.DRIVES = {"C=/c"};
    ho.DATAPATH = "C:\\DATA\\";
    fs.mkdirs("/c/data");
  }
  HANDOVER ho;
  HeadlessConsole con;
  MemFileSystem fs;
  Ui ui;
};

TEST_F(PrinterTest, FileSinkGetsEachJobAppended) {
  // Port 2 is LPT3, here sent to its own file.
  ho.PRINTERS[2].file = "/spool/lpt3.out";
  fs.mkdirs("/spool");
  print(ui, 2, "first\r\n");
  print(ui, 2, std::string("\x1b@second\r\n\x0c", 12));
  // The second job is appended to the first, not written over it: 7 + 12 = 19 bytes, with every
  // control byte kept as it was.
  EXPECT_EQ(fs.get("/spool/lpt3.out"), std::string("first\r\n\x1b@second\r\n\x0c", 19));
}

TEST_F(PrinterTest, DefaultSinkIsLptNPrnInTheDataDirectory) {
  // Ports 0 and 1 go to LPT1.PRN and LPT2.PRN in the data directory.
  print(ui, 0, "one");
  print(ui, 1, "two");
  EXPECT_EQ(fs.get("/c/data/LPT1.PRN"), "one");
  EXPECT_EQ(fs.get("/c/data/LPT2.PRN"), "two");
}

TEST_F(PrinterTest, JobsAreSentOnlyAtTheEndAndBeginDropsLeftovers) {
  begin_print_job(ui, 0);
  PRINTCHAR(ui, 'x', 0);
  EXPECT_FALSE(fs.exists("/c/data/LPT1.PRN"));
  begin_print_job(ui, 0);  // the run above was abandoned
  PRINTCHAR(ui, 'y', 0);
  end_print_job(ui, 0);
  EXPECT_EQ(fs.get("/c/data/LPT1.PRN"), "y");
  end_print_job(ui, 0);  // an empty job sends nothing
  EXPECT_EQ(fs.get("/c/data/LPT1.PRN"), "y");
}

TEST_F(PrinterTest, FailuresAreReportedAndTheJobIsDropped) {
  // /nodir was never created in the fake file system, so the sink cannot be opened. That is a
  // device fault, and the job is emptied anyway.
  ho.PRINTERS[0].file = "/nodir/lpt1.out";
  begin_print_job(ui, 0);
  PRINTCHAR(ui, 'x', 0);
  TcError e = error_of([&] { end_print_job(ui, 0); });
  EXPECT_EQ(e.number(), ERR_DEVICE_FAULT);
  EXPECT_EQ(e.operation(), OP_PRINT);
  EXPECT_TRUE(ui.print_jobs[0].empty());

  ho.PRINTERS[0].file = "/c/lpt1.out";
  // With 3 free bytes, the 8-byte job cannot fit, so the failure is disk full rather than a device
  // fault.
  fs.set_free_bytes(3);
  begin_print_job(ui, 0);
  for (char c : std::string("too long")) PRINTCHAR(ui, c, 0);
  e = error_of([&] { end_print_job(ui, 0); });
  EXPECT_EQ(e.number(), ERR_DISK_FULL);
  EXPECT_EQ(e.operation(), OP_PRINT);

  ho.DATAPATH = "Q:\\";  // the default file on a drive that is not there
  // Resetting the port to the default sink makes it use LPT2.PRN under DATAPATH, and drive Q is
  // not in DRIVES.
  ho.PRINTERS[1] = {};
  begin_print_job(ui, 1);
  PRINTCHAR(ui, 'x', 1);
  EXPECT_EQ(error_of([&] { end_print_job(ui, 1); }).number(), ERR_DEVICE_FAULT);
}

// A label line with letters above 127, between printer control bytes that must stay bytes.
void print_mixed(Ui& ui, int port) {
  // Bytes sent through PRINTCHAR stay raw. The text line goes through print_text, which converts
  // it for the sink, and its own control codes below 128 stay single bytes.
  begin_print_job(ui, port);
  for (char c : std::string("\x1b@\x1bP\x12", 5))
    PRINTCHAR(ui, static_cast<unsigned char>(c), port);
  print_text(ui, "Caf\x82 M\x81ller \xC9\xCD\xBB \xF8\x0c\t\x1b", port);
  for (char c : std::string("\r\n\x0c")) PRINTCHAR(ui, static_cast<unsigned char>(c), port);
  end_print_job(ui, port);
}

TEST_F(PrinterTest, TextGoesAsUtf8OrCodePage437ByTheSinkControlBytesAsTheyAre) {
  const std::string controls("\x1b@\x1bP\x12", 5);
  struct Case {
    const char* what;
    PrinterSink sink;
    const char* path;
    std::string text;
  } cases[] = {
      {"default file",
       {},
       "/c/data/LPT1.PRN",
       "Caf\xC3\xA9 M\xC3\xBCller \xE2\x95\x94\xE2\x95\x90\xE2\x95\x97 \xC2\xB0\x0c\t\x1b"},
      {"file for a printer",
       {"/c/raw.prn", {}, true},
       "/c/raw.prn",
       "Caf\x82 M\x81ller \xC9\xCD\xBB \xF8\x0c\t\x1b"},
  };
  for (const Case& c : cases) {
    // Each case uses a different file, so the runs on port 0 never append to each other's output.
    ho.PRINTERS[0] = c.sink;
    print_mixed(ui, 0);
    // The control bytes before and after the text are identical in both cases. Only the letters
    // above 127 differ: UTF-8 for the default file, unchanged bytes for the sink whose third field
    // (the code page 437 flag) is true.
    EXPECT_EQ(fs.get(c.path), controls + c.text + "\r\n\x0c") << c.what;
  }
}

TEST(PrinterNames, SinkNameAndMessage) {
  HANDOVER h;
  h.PRINTERS[1].file = "/home/me/labels.prn";
  h.PRINTERS[2].argv = {"lp", "-d", "office"};
  // The default sink's name is the bare LPT1.PRN, without DATAPATH. A command's argv is joined
  // with single spaces.
  EXPECT_EQ(sink_name(h, 0), "LPT1.PRN");
  EXPECT_EQ(sink_name(h, 1), "/home/me/labels.prn");
  EXPECT_EQ(sink_name(h, 2), "lp -d office");
  EXPECT_EQ(printed_message("LPT1", "LPT1.PRN", 79), "Printed to LPT1 (LPT1.PRN)");
  // Too long: the end of the name says the most, so its beginning gives way.
  EXPECT_EQ(printed_message("LPT2", "/home/me/labels.prn", 30), "Printed to LPT2 (...abels.prn)");
  // "Printed to LPT2 (" and ")" take 18 of the 30 characters. That leaves 12: "..." plus the last
  // 9 characters, "abels.prn".
  EXPECT_EQ(printed_message("LPT2", "/home/me/labels.prn", 30).size(), 30u);
  // Host names are UTF-8; the screen takes code page 437.
  EXPECT_EQ(printed_message("LPT1", "/tmp/caf\xC3\xA9", 79), "Printed to LPT1 (/tmp/caf\x82)");
}

TEST_F(PrinterTest, AnUnknownPortTakesNothingAndCannotBeSent) {
  // Ports 3 and -1 are outside 0..2, so they take nothing and report a time-out. Ending a job on
  // port 3 is a device fault.
  EXPECT_EQ(PRINTCHAR(ui, 'x', 3), PRINTER_TIMEOUT);
  EXPECT_EQ(PRINTCHAR(ui, 'x', -1), PRINTER_TIMEOUT);
  EXPECT_EQ(error_of([&] { end_print_job(ui, 3); }).number(), ERR_DEVICE_FAULT);
}

// A host file for the command sinks to write into.
class HostOut {
 public:
  // mkdtemp replaces the XXXXXX in tmpl in place and returns the name of the new unique directory.
  HostOut() {
    std::string tmpl = stdfs::temp_directory_path().string() + "/tc-printer-XXXXXX";
    dir_ = ::mkdtemp(tmpl.data());
  }
  // Removes the directory together with job.out, so each test leaves nothing behind on the host.
  ~HostOut() { stdfs::remove_all(dir_); }
  std::string path() const { return dir_ + "/job.out"; }
  std::string text() const {
    // Read as binary so CR LF and other bytes come back unchanged for an exact comparison.
    std::ifstream in(path(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  std::string dir_;
};

TEST_F(PrinterTest, CommandSinkGetsTheJobOnItsStandardInput) {
  HostOut out;
  ho.PRINTERS[1].argv = {"/usr/bin/tee", out.path()};
  std::string job(300 * 1024, 'L');  // larger than a pipe holds
  // The shell metacharacters reach tee as plain data, because argv runs without a shell. The
  // output must match the job byte for byte.
  job += "; $(rm -rf /) `x` \"quoted\"\r\n";
  print(ui, 1, job);
  EXPECT_EQ(out.text(), job);
  // A command sink replaces the default file; it does not add one.
  EXPECT_FALSE(fs.exists("/c/data/LPT2.PRN"));
}

TEST_F(PrinterTest, CommandSinkGetsTheTextInItsCharacterSet) {
  // A fresh HostOut on each pass, so the second pass does not see the first one's output.
  for (const bool cp437 : {true, false}) {
    HostOut out;
    // The fields are file (empty here), argv and the code page 437 flag.
    ho.PRINTERS[2] = {"", {"/usr/bin/tee", out.path()}, cp437};
    begin_print_job(ui, 2);
    print_text(ui, "\x82\r", 2);
    end_print_job(ui, 2);
    // With the flag set, the byte passes unchanged. Without it, the same character arrives as two
    // UTF-8 bytes.
    EXPECT_EQ(out.text(), cp437 ? "\x82\r" : "\xC3\xA9\r") << cp437;
  }
}

TEST_F(PrinterTest, CommandFailuresAreDeviceFaults) {
  // A non-zero exit, a command that cannot start, and one that exits 0 without reading its input
  // all have to end as the same device fault.
  const std::vector<std::vector<std::string>> commands = {
      {"/bin/false"}, {"/nonexistent/lp"}, {"/bin/true"},  // ends without reading the job
  };
  for (const auto& argv : commands) {
    ho.PRINTERS[0].argv = argv;
    begin_print_job(ui, 0);
    // 1 MiB of input, so a command that reads nothing cannot simply absorb the job in a pipe's
    // buffer.
    for (int i = 0; i < 1024 * 1024; ++i) PRINTCHAR(ui, 'x', 0);
    const TcError e = error_of([&] { end_print_job(ui, 0); });
    EXPECT_EQ(e.number(), ERR_DEVICE_FAULT) << argv[0];
    EXPECT_EQ(e.operation(), OP_PRINT) << argv[0];
  }
}

TEST(SerialDevicePath, MapsTheDeviceWordBeforeItsSettings) {
  HANDOVER h;
  // "broken" has no '=' and maps nothing. "com2" must still match "COM2", so the device word
  // matches whatever its case.
  h.SERIALDEVICES = {"COM1=/dev/ttyS0", "com2=/dev/ttyUSB0", "broken"};
  const struct {
    const char *word, *path;
  } cases[] = {
      {"COM1", "/dev/ttyS0"},
      {"com1:9600,N,8,1", "/dev/ttyS0"},
      {"COM2", "/dev/ttyUSB0"},
      {"COM3", ""},
      {"", ""},
      {"COM", ""},
  };
  // Anything after ':' in the word is ignored, and "COM" or an empty word matches no entry.
  for (const auto& c : cases) EXPECT_EQ(serial_device_path(h, c.word), c.path) << c.word;
}

TEST_F(PrinterTest, SerialChannelWritesToItsDevice) {
  ho.SERIALDEVICES = {"COM1=/dev/ttyS0", "COM2=/dev/missing"};
  // The device file must already exist, because a serial channel never creates it.
  fs.put("/dev/ttyS0", "");
  SerialChannel com(ui, "COM1:9600,N,8,1");
  com.write("line 1\r\n");
  com.write("line 2\r\n");
  EXPECT_EQ(fs.get("/dev/ttyS0"), "line 1\r\nline 2\r\n");

  // COM3 has no mapping and COM2 maps to a file that does not exist; both refuse to open in the
  // same way.
  for (const char* word : {"COM3", "COM2"}) {
    const TcError e = error_of([&] { SerialChannel bad(ui, word); });
    EXPECT_EQ(e.number(), ERR_DEVICE_UNAVAILABLE) << word;
    EXPECT_EQ(e.operation(), OP_OPEN_SERIAL) << word;
  }
  EXPECT_FALSE(fs.exists("/dev/missing"));  // a device is never created
}

TEST_F(PrinterTest, SerialWriteFailuresAreDeviceFaults) {
  ho.SERIALDEVICES = {"COM1=/dev/ttyS0"};
  fs.put("/dev/ttyS0", "");
  // The channel opens through FaultyFiles, so failures can be switched on after it is already
  // open.
  FaultyFiles faulty(fs);
  Ui fui(ho, con, faulty);
  SerialChannel com(fui, "COM1");
  // Every append now fails with ERR_DEVICE_IO, which write has to report as a device fault on
  // OP_SERIAL_WRITE.
  faulty.fail_matching(OP_APPEND, "", ERR_DEVICE_IO);
  TcError e = error_of([&] { com.write("x"); });
  EXPECT_EQ(e.number(), ERR_DEVICE_FAULT);
  EXPECT_EQ(e.operation(), OP_SERIAL_WRITE);
  faulty.clear();
  com.write("y");
  // The same channel keeps working once the faults are cleared, and the failed "x" left nothing in
  // the device.
  EXPECT_EQ(fs.get("/dev/ttyS0"), "y");
}

}  // namespace
}  // namespace tc
