// How targets read on the monitor screen: the status mapping, the counts,
// the update time and the countdown to the next round.
import type { Target } from "../types";

export const restrictedStatus = "触发风控，冷却中，稍后再尝试";

export const abnormalStatuses: ReadonlySet<string> = new Set([
  restrictedStatus,
  "需官网验证",
  "查询失败",
  "未返回库存",
]);

export type StatusClass = "in" | "out" | "waiting" | "querying" | "error";

export interface StatusView {
  className: StatusClass;
  emoji: string;
  label: string;
}

const knownStatuses: Record<string, StatusView> = {
  有货: { className: "in", emoji: "🟢", label: "有货" },
  无货: { className: "out", emoji: "⚪️", label: "暂无库存" },
  等待: { className: "waiting", emoji: "⏳", label: "等待" },
  查询中: { className: "querying", emoji: "🔎", label: "查询中" },
  [restrictedStatus]: { className: "error", emoji: "🧊", label: "冷却中" },
};

// Any other text is a failure shown as it stands.
export function statusView(status: string): StatusView {
  return (
    (Object.hasOwn(knownStatuses, status) && knownStatuses[status]) || {
      className: "error",
      emoji: "⚠️",
      label: status,
    }
  );
}

export interface Counts {
  inStock: number;
  abnormal: number;
  restricted: boolean; // some target is cooling down after a refusal
}

export function countTargets(items: Target[]): Counts {
  const counts: Counts = { inStock: 0, abnormal: 0, restricted: false };
  for (const item of items) {
    if (item.status === "有货") counts.inStock += 1;
    if (abnormalStatuses.has(item.status)) counts.abnormal += 1;
    if (item.status === restrictedStatus) counts.restricted = true;
  }
  return counts;
}

export function warningText(counts: Counts): string {
  return counts.restricted
    ? "触发风控的门店会单独冷却；其他门店继续监控，不会被一起暂停。"
    : "部分查询未获得有效库存，请查看该行原因。";
}

// Whole seconds until `nextAt`, rounded up and never below 0.
export function countdownSeconds(nextAt: number, now: number): number {
  return Math.max(0, Math.ceil((nextAt - now) / 1000));
}

// The small line under "暂停监控": the phase, and the countdown while a
// round is scheduled.
export function phaseLine(phase: string, nextAt: number, now: number): string {
  return nextAt > 0 ? `${phase} · ${countdownSeconds(nextAt, now)} 秒后重试` : phase;
}

const clockTime = new Intl.DateTimeFormat("zh-CN", {
  hour: "2-digit",
  minute: "2-digit",
  second: "2-digit",
  hourCycle: "h23",
});

// The local clock time of `checkedAt`, "—" before the first check.
export function checkedTime(checkedAt: string): string {
  if (checkedAt === "") return "—";
  const at = new Date(checkedAt);
  return Number.isNaN(at.getTime()) ? "—" : clockTime.format(at);
}

// The message after an add: how many targets are new, or that all existed.
export function addedMessage(added: number): string {
  return added !== 0 ? `已添加 ${added} 项监控` : "监控项已存在，无需重复添加";
}
