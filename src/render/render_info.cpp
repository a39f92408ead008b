// The renderer library; its parts live in the files of this folder.
namespace zelmor::render_detail {
int Placeholder() { return 0; }
}  // namespace zelmor::render_detail
