#pragma once

#include <memory>

#include "batch/recording_commands.h"

namespace zelmor {

class PictureBuffers;
class SceneViewer;

// The viewer's picture for the recordings: the last one it drew, read back right after drawing
// into a buffer of `buffers` (the viewer keeps its pictures from the first call on). A view not
// drawn since the last pass gives the same picture again; only a view that has kept none yet is
// drawn now.
ViewPicture TakeViewPicture(SceneViewer& viewer, const std::shared_ptr<PictureBuffers>& buffers);

}  // namespace zelmor
