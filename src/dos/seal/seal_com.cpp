// The build's last step for a DOS program: its image check (image_check.h)
// written into the file. Usage: sentrik_dos_seal FILE.COM
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "dos/image_check.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE.COM\n", argv[0]);
    return 2;
  }
  std::string image;
  {
    // The inner scope closes the input before the same path is opened again and truncated.
    std::ifstream in(argv[1], std::ios::binary);
    image.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // A failed open sets failbit without eofbit; the empty image then ends at the size check
    // below.
    if (!in.good() && !in.eof()) image.clear();
  }
  if (image.size() <= sentrik::dos::kImageCheckSize) {
    std::fprintf(stderr, "%s: %s is no DOS program\n", argv[0], argv[1]);
    return 1;
  }
  sentrik::dos::seal_image(reinterpret_cast<uint8_t*>(image.data()), image.size());
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(image.data(), static_cast<std::streamsize>(image.size()));
  // Closing flushes what is still buffered, so a write that fails only now also shows in the test
  // of the stream that follows.
  out.close();
  if (!out) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
    return 1;
  }
  return 0;
}
