// write_message_file FILE: the build's way to make the message file from the library's own table.

#include <fstream>

#include "messages.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::vector<u8> segment = oss::message_segment();
  std::ofstream file(argv[1], std::ios::binary);
  file.write(reinterpret_cast<const char*>(segment.data()), std::ssize(segment));
  return file.flush() ? 0 : 1;
}
