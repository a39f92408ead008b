/*
 * Turns on the viewer's read-back into `buffers`, then returns its last picture and age,
 * repainting once when none is kept yet.
 */
#include "shell/view_picture.h"

#include "media/picture.h"
#include "views/scene_viewer.h"

namespace zelmor {

ViewPicture TakeViewPicture(SceneViewer& viewer, const std::shared_ptr<PictureBuffers>& buffers) {
  viewer.KeepPictures(buffers);
  if (!viewer.LastPicture()) viewer.repaint();
  if (!viewer.LastPicture()) return {};
  return {viewer.LastPicture(), viewer.LastPictureAge()};
}

}  // namespace zelmor
