// Failure texts of Desktop operations that more than one source file uses.
#pragma once

namespace pickwell::message {

inline constexpr const char kPauseFirst[] = "请先暂停监控";

}  // namespace pickwell::message
