#pragma once

#include <functional>

// The unit of work of every thread class and of delivery to the GUI thread: a callable
// without arguments or result, copyable, possibly empty. zyr::MainThread registers it with
// Qt's meta types under the name "Closure".
using Closure = std::function<void()>;
