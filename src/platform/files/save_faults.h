// Makes one step of the next file save fail as a full or failing disk would, so that a test can show that a save
// failing at any step leaves the old file whole and reports the failure.
#pragma once

namespace ruvi {

enum class SaveStep { Write, Flush, Rename };

// Applies to the next `file_Save` only.
void file_FailNextSave(SaveStep step);

}  // namespace ruvi
