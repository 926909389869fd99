// Vistrel - picture viewer and organiser.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vistrel {

// Reads a whole file. Throws Error(Io) naming the file when it cannot be read.
std::vector<std::uint8_t> ReadFileBytes(const std::string& path);

// Writes a file safely: the content goes to a temporary file beside the target, which is
// renamed over the target only when `write` returned normally and the data reached the disk.
// A symbolic link is written through to its target; an existing file keeps its permission bits
// (and owner and group where the process may set them); a file the user could not write directly
// is refused; when only the file, not its folder, is writable, the finished content is copied
// into it in place (see FileReplacement). On any failure the target is untouched and the
// temporary file removed; the error propagates.
void WriteFileAtomically(const std::string& path, const std::function<void(std::FILE*)>& write);
void WriteFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes);

// Writes a new file under `path` the way extraction does: a temporary file in the folder renamed
// over the name itself, so a symbolic link planted under that name is replaced, not followed.
void WriteFileReplacingName(const std::string& path, const std::vector<std::uint8_t>& bytes);

// Whether `name` itself (a final symbolic link not followed) is the very file `other` names.
bool IsSameFile(const std::string& name, const std::string& other);

// Writes `size` bytes or throws Error(Io).
void WriteAll(std::FILE* file, const void* data, std::size_t size);

// The extension of a file name including its dot ("" when there is none). Only the last path
// component is looked at, so a dot in a folder name does not count.
std::string FileExtension(const std::string& path);

// ASCII lower/upper case.
std::string ToLowerAscii(std::string text);
std::string ToUpperAscii(std::string text);
// True when the two texts differ at most in the letter case of ASCII letters.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);

}  // namespace vistrel
