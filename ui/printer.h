// Printer output: LPT1-LPT3 as print jobs for host sinks (a file or a command), and serial devices.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/files.h"
#include "common/settings.h"
#include "ui/ui.h"

namespace tc {

constexpr char OP_PRINT[] = "print";
constexpr char OP_OPEN_SERIAL[] = "open serial";
constexpr char OP_SERIAL_WRITE[] = "serial write";

// Printer status bytes PRINTCHAR returns.
constexpr int PRINTER_READY = 0x90;    // not busy, selected
constexpr int PRINTER_TIMEOUT = 0x09;  // time-out, I/O error

// Starts a print run on port 0..2 (LPT1..LPT3); output left over from an abandoned run is dropped.
void begin_print_job(Ui& ui, int port);
// Adds one byte to the port's job as it is (line ends, printer control strings); returns the
// printer status (a port outside 0..2 takes nothing and reports a time-out).
int PRINTCHAR(Ui& ui, int ch, int port);
// Adds text to the port's job in its sink's character set: code page 437 bytes unchanged, or
// characters 128-255 as UTF-8 (codes below 128, control codes among them, stay single bytes).
void print_text(Ui& ui, std::string_view text, int port);
// Sends the port's job to its sink from SETTINGS.PRINTERS as one job, and empties it (also when
// sending fails). A file sink (default: LPTn.PRN in DATAPATH) is appended to; a command gets the
// job on its standard input. Throws TcError(ERR_DEVICE_FAULT, OP_PRINT) when the sink fails, or
// ERR_DISK_FULL when a file sink's disk is full. An empty job sends nothing.
void end_print_job(Ui& ui, int port);

// What the port's job goes to, for the user: the file name of a file sink (LPTn.PRN for the
// default) or the command line of a command sink.
std::string sink_name(const SETTINGS& h, int port);
// "Printed to DEVICE (NAME)" in code page 437, at most `room` characters: a long name loses its
// beginning.
std::string printed_message(const std::string& device, const std::string& name, size_t room);

// Runs argv (no shell) with `input` on its standard input and its output discarded; throws
// TcError(ERR_DEVICE_FAULT, OP_PRINT) when it cannot start or exits with a non-zero status.
void run_print_command(const std::vector<std::string>& argv, const std::string& input);

// The host path a serial device word ("COM1", "com1:9600,N,8,1") maps to in SERIALDEVICES
// ("COM1=/dev/ttyS0"); empty when it maps to nothing.
std::string serial_device_path(const SETTINGS& h, const std::string& word);

// A serial device opened for output by its word.
class SerialChannel {
 public:
  // Throws TcError(ERR_DEVICE_UNAVAILABLE, OP_OPEN_SERIAL) when the word maps to nothing or the
  // device cannot be opened.
  SerialChannel(Ui& ui, const std::string& word);
  // Throws TcError(ERR_DEVICE_FAULT, OP_SERIAL_WRITE) when the device fails (ERR_DISK_FULL when
  // it is a file on a full disk).
  void write(const std::string& bytes);

 private:
  std::unique_ptr<File> file_;
};

}  // namespace tc
