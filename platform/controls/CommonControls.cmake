# The common controls (image lists, tree view, list view, tooltip, progress bar, animation).
set(PLATFORM_COMMONCTL_SOURCES
  Animation.cpp
  CommonControls.cpp
  ImageList.cpp
  ImageListDrag.cpp
  LabelEditor.cpp
  ListView.cpp
  Progress.cpp
  Tooltip.cpp
  TreeView.cpp)
brellix_library(platform_commonctl ${PLATFORM_COMMONCTL_SOURCES})
target_link_libraries(platform_commonctl PUBLIC platform_window platform_gdi platform_base)
