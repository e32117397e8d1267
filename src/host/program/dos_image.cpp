/*
 * Carries a DOS program inside this executable and makes configured copies of it. The settings
 * block is found by its magic bytes, the image is checked, the block is filled in and the result
 * sealed anew. The embedded bytes stay as they are, since changes go into a separate string.
 */
#include "host/program/dos_image.h"

#include <cstring>

#include "dos/image_check.h"
#include "dos/pbkdf2.h"

// The image as the build wrote it (SENTRIK_COM_IMAGE names the file).
asm(".section .rodata\n"
    ".balign 16\n"
    ".globl sentrik_dos_image_start\n"
    ".hidden sentrik_dos_image_start\n"
    "sentrik_dos_image_start:\n"
    ".incbin \"" SENTRIK_COM_IMAGE "\"\n"
    ".globl sentrik_dos_image_end\n"
    ".hidden sentrik_dos_image_end\n"
    "sentrik_dos_image_end:\n"
    ".previous\n");

extern "C" const char sentrik_dos_image_start[];
extern "C" const char sentrik_dos_image_end[];

namespace sentrik::host {

// The length is the distance between the two assembler labels, because the embedded bytes have no
// terminator and may hold zeros.
std::string_view unconfigured_dos_image() {
  return {sentrik_dos_image_start, static_cast<size_t>(sentrik_dos_image_end - sentrik_dos_image_start)};
}

size_t find_settings_block(std::string_view image) {
  const std::string_view magic(reinterpret_cast<const char*>(dos::kBlockMagic), sizeof dos::kBlockMagic);
  const size_t at = image.find(magic);
  // A second match makes the place ambiguous, so it counts as no block, as does one cut short by
  // the image's end.
  if (at == std::string_view::npos || image.find(magic, at + 1) != std::string_view::npos ||
      image.size() - at < sizeof(dos::SettingsBlock)) {
    return std::string_view::npos;
  }
  return at;
}

Result<std::string> configure_dos_image(std::string_view image, const DosCopySettings& settings) {
  const size_t at = find_settings_block(image);
  if (at == std::string_view::npos) return failure("the DOS program has no settings block");
  // A new check over a damaged image would pass the damage on as sound.
  if (image.size() <= at + sizeof(dos::SettingsBlock) + dos::kImageCheckSize ||
      !dos::image_intact(reinterpret_cast<const uint8_t*>(image.data()), image.size())) {
    return failure("the DOS program is damaged");
  }
  if (settings.owner_cp437.size() > dos::kMaxOwner) return failure("the owner label is too long");
  if (settings.iterations == 0 || settings.iterations > dos::kMaxIterations) {
    return failure("the number of hash rounds is out of bounds");
  }
  dos::SettingsBlock block;
  // Starting from the image's own block keeps its magic and whatever is not set below.
  std::memcpy(&block, image.data() + at, sizeof block);
  block.version = dos::kBlockVersion;
  block.password_state = static_cast<uint8_t>(dos::PasswordState::kSet);
  block.until_match = settings.until_match ? 1 : 0;
  block.owner_length = static_cast<uint8_t>(settings.owner_cp437.size());
  // Clearing the whole field first leaves nothing of a longer label behind a shorter one.
  std::memset(block.owner, 0, sizeof block.owner);
  std::memcpy(block.owner, settings.owner_cp437.data(), settings.owner_cp437.size());
  std::memcpy(block.salt, settings.salt, dos::kSaltSize);
  dos::set_iterations(block, settings.iterations);
  crypto::pbkdf2_sha256(reinterpret_cast<const uint8_t*>(settings.password.data()), settings.password.size(),
                        block.salt, dos::kSaltSize, settings.iterations, block.hash, dos::kHashSize);
  std::string copy(image);
  std::memcpy(copy.data() + at, &block, sizeof block);
  // Sealing comes last: a check computed before the block was copied in would not match the new
  // bytes.
  dos::seal_image(reinterpret_cast<uint8_t*>(copy.data()), copy.size());
  return copy;
}

}  // namespace sentrik::host
