// The message machinery of the task records, compiled once for the editor.

#include "Task/View.h"

MESSAGE_INSTANTIATE_RECORD(Task::Object)
