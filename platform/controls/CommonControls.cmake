# The common controls (image lists, tree view, list view, toolbar, tooltip, progress bar, animation).
set(PLATFORM_COMMONCTL_SOURCES
  Animation.cpp
  CommonControls.cpp
  ImageList.cpp
  ImageListDrag.cpp
  LabelEditor.cpp
  ListView.cpp
  Progress.cpp
  ReBar.cpp
  Toolbar.cpp
  Tooltip.cpp
  TreeView.cpp)
brellix_library(platform_commonctl ${PLATFORM_COMMONCTL_SOURCES})
# The toolbar draws in the classic look that platform_controls shares.
target_link_libraries(platform_commonctl PUBLIC platform_controls platform_window platform_gdi platform_base)
