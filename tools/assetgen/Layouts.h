#pragma once

#include <QByteArray>

namespace assetgen {

struct Stage;

// The scene's layout as JSON, with touch zones placed over the drawn parrot, blender and sink.
// Schema: {"name", "size": {"width", "height"}, "outlets": [{"name", "class" (view | imageView |
// button | label), "frame": {"x", "y", "width", "height"} in points, "hidden", "tag",
// "images": {"normal": file}, "text"}]}.
QByteArray layoutJson(const Stage& stage, const char* name);

}
