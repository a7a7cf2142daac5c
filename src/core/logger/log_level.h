#pragma once

// Severity of a log entry. Debug entries are dropped by the release filter.
enum class LogLevel { debug, info, warning, error };
