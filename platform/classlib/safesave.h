// Saving a file whole or not at all: the one way every saver of the program
// (sheet files, the options file, settings files and every other) puts
// its bytes on disk.
#pragma once

#include <functional>
#include <string>

#include "file.h"

// Writes new contents for path through write, which gets the file to write
// into and may throw anything.
//   - A symbolic link is followed to its final target, which is what gets
//     saved; the link stays a link.
//   - A target that opening the path for writing would refuse (write-protected,
//     a folder, a busy program, anything but a regular file) fails with the
//     CFileException that opening would give, and nothing is changed.
//   - A target with several hard links is written in place, so that its other
//     names see the new contents; its old contents are kept aside until the new
//     ones are complete, and put back when writing them over the old fails.
//   - Otherwise the contents go to a temporary file beside the target, flushed
//     to disk and renamed over it; the new file keeps the old one's
//     permissions and owner.
// On any failure the old file is whole, no temporary file is left, and the
// exception passes on.
void SaveFileAtomically(const std::string& path, const std::function<void(CFile& out)>& write);

// Failure injection for the failure-path tests of the savers: within one save,
// the n-th write (1 = the first) fails as a full disk, and the n-th allocation
// throws std::bad_alloc; 0 leaves that kind alone. Allocations are counted only
// in a program that links the allocation counter (the test target
// qvfaultalloc). Each save restarts the counts and keeps what it counted, so a
// test can run a save once clean and then fail it at every n up to the count.
struct SaveFaults {
  long failWriteAt = 0;
  long failAllocationAt = 0;
};
struct SaveCounts {
  long writes = 0;
  long allocations = 0;
};
void SetSaveFaults(const SaveFaults& faults);
// Makes a saver's whole operation one save for the counts, so that what it
// allocates around the writing of the file is failed in turn as well.
class SaveFaultScope {
 public:
  SaveFaultScope();
  ~SaveFaultScope();
  SaveFaultScope(const SaveFaultScope&) = delete;
  SaveFaultScope& operator=(const SaveFaultScope&) = delete;
};
SaveCounts GetSaveCounts();
// For the allocation counter: counts one allocation of the save under way, if
// any, and answers whether it is to fail.
bool SaveAllocationFails();
