// Vistrel - picture viewer and organiser.
// Name rules of the image-library container: lookup names and safe extraction folders.
#pragma once

#include <string>

namespace vistrel::zlb {

// The part after the last path separator, and the part up to and including it.
std::string FileNamePart(const std::string& path);
std::string FolderPart(const std::string& path);
// Drops everything up to and including the first ':' ("C:\Pics\" becomes "\Pics\").
std::string StripDrive(const std::string& folder);
// Lookup names compare without regard to the case of A-Z; other bytes compare exactly.
bool SameLookupName(const std::string& a, const std::string& b);

// A stored Path may be appended to an extraction folder only when it holds no drive and no
// parent-folder step; both '/' and '\' count as separators inside it.
bool IsAppendablePath(const std::string& stored_path);
// Folder + separator + (appendable) stored path with '\' turned into '/', doubled separators collapsed and
// one trailing separator removed.
std::string ExtractionFolder(const std::string& folder, const std::string& stored_path, bool with_path);
// Whether the file name part of an entry name can name a file inside a folder.
bool IsUsableFileName(const std::string& name);

}  // namespace vistrel::zlb
