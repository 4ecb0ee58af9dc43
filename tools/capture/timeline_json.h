// The show's table as JSON, for programs that need the show's timing
// without reading its source: the browser tests, scripts.
#pragma once
#include "core/show.h"

#include <string>

// {"length": seconds, "entries": [...]} with one entry a line: its time in
// seconds, written so that it reads back as exactly the table's value,
// the name of its function ("fadeIn", null on the final entry), the
// function's kind ("fadeTrigger", "sceneRender", "end" on the final entry,
// "undeclared" for a function the show does not declare) and its chapter
// name (null where none begins).
std::string timelineJson(const Show& show);
