// fuzz_handover_seeds DIR: writes hand-over images of the current member list as fuzzing seeds.
#include <cstdio>
#include <fstream>
#include <string>

#include "common/handover_io.h"

int main(int argc, char** argv) {
  // Exactly one argument, the output directory, is taken; anything else prints the usage and exits
  // with 2.
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_handover_seeds DIR\n");
    return 2;
  }
  const std::string dir = argv[1];

  // plain keeps every default, while busy fills strings, drive and printer lists, an open
  // database, field table entries and macro texts so the seeds reach more of the image.
  tc::HANDOVER plain;
  tc::HANDOVER busy;
  busy.STARTMARK = true;
  busy.MSGSUFFIX = " - press a key";
  busy.DRIVES = {"C=/home/user/data", "Z=/"};
  busy.PRINTERS[1].argv = {"lp", "-d", "office"};
  busy.DBOPEN = true;
  busy.DATAPATH = "C:\\DATA\\";
  busy.DBNAME = "MYDB";
  tc::rebuild_file_names(busy);
  busy.FT.NFIELDS = 2;
  busy.FT.FNAME[1] = "NAME        ";
  busy.FT.FMASK[2] = "PRICE TIMES 2";
  busy.RECCOUNT = 42;
  busy.MACROTEXT[1] = "<ALT-A>hello<ENTER>";
  busy.QUICKLABELS = {"NAME", ""};

  // Each image goes to DIR/plain.bin or DIR/busy.bin; a failed open or write returns 1, leaving
  // any file already written in place.
  for (const auto& [name, h] : {std::pair{"plain", &plain}, std::pair{"busy", &busy}}) {
    std::ofstream out(dir + "/" + name + ".bin", std::ios::binary);
    const std::string image = tc::serialize_handover(*h);
    out.write(image.data(), static_cast<std::streamsize>(image.size()));
    if (!out) return 1;
  }
  return 0;
}
