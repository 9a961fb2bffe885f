import { AlarmClock, ChevronDown, MapPin } from "lucide-react";
import { memo, useCallback, useMemo } from "react";
import { callDesktop } from "../bridge";
import type { DisabledControls } from "../monitor/rules";
import { countTargets, warningText } from "../monitor/status";
import type { Page } from "../page";
import type { LogEntry, Target } from "../types";
import { TargetRow } from "./TargetRow";
import "./monitor.css";

// The right column: every target with its latest status, the counts, the
// warning band and the run log.
export function MonitorSection({ page, disabled }: { page: Page; disabled: DisabledControls }) {
  const { snapshot, runAction, setOpen } = page;
  const items = snapshot.items;
  const counts = useMemo(() => countTargets(items), [items]);
  const logOpen = page.open.logs;

  // Stable across polls, so unchanged rows skip rendering.
  const openPurchase = useCallback(
    (id: string) => void runAction(() => callDesktop("OpenPurchase", id)),
    [runAction],
  );
  const removeTarget = useCallback(
    (id: string) => void runAction(() => callDesktop("RemoveTarget", id)),
    [runAction],
  );

  return (
    <section className="monitor-section monitor" aria-labelledby="monitor-heading">
      <div className="monitor-heading">
        <div className="monitor-title">
          <h2 id="monitor-heading">关注的门店</h2>
          <button
            type="button"
            className="icon-button"
            aria-label="到货提醒配置"
            title="到货提醒配置"
            onClick={() => setOpen("reminder", true)}
          >
            <AlarmClock size={15} aria-hidden="true" />
          </button>
          <span className="target-count">{items.length}</span>
        </div>
        <div className="monitor-tools">
          <div
            className="monitor-counts"
            role="group"
            aria-label={`有货 ${counts.inStock}，异常 ${counts.abnormal}`}
          >
            <span>
              有货 <strong>{counts.inStock}</strong>
            </span>
            <span className={counts.abnormal > 0 ? "abnormal warn" : "abnormal"}>
              异常 <strong>{counts.abnormal}</strong>
            </span>
          </div>
          <button
            type="button"
            className="text-button"
            disabled={disabled.clear}
            onClick={() => void runAction(() => callDesktop("ClearTargets"))}
          >
            清空列表
          </button>
        </div>
      </div>

      {counts.abnormal > 0 && (
        <div className="inline-warning">
          <p>{warningText(counts)}</p>
          <p className="inline-warning-note">
            冷却门店会在冷却期结束后自动重试；未查到不代表无货。
          </p>
        </div>
      )}

      <div className="target-area">
        {items.length > 0 ? (
          <TargetTable
            items={items}
            removeDisabled={disabled.remove}
            onOpen={openPurchase}
            onRemove={removeTarget}
          />
        ) : (
          <div className="empty-state">
            <div className="empty-tile">
              <MapPin size={22} aria-hidden="true" />
            </div>
            <h3>从一家门店开始</h3>
            <p>
              在左侧选择心仪的产品和门店。
              <br />
              有货时，我们会提醒你并打开苹果购物袋。
            </p>
          </div>
        )}
      </div>

      <div className="monitor-footer">
        <button
          type="button"
          className="text-button log-toggle"
          aria-expanded={logOpen}
          onClick={() => setOpen("logs", !logOpen)}
        >
          <ChevronDown size={14} className={logOpen ? "flipped" : undefined} aria-hidden="true" />
          {logOpen ? "收起" : "查看"}运行日志
        </button>
        <span className="monitor-note">库存随时变化，以苹果结算页为准</span>
      </div>

      {logOpen && <RunLog logs={snapshot.logs} />}
    </section>
  );
}

// Rendered again only when the targets or the flag change, not on the
// clock's ticks. Rows are grid boxes with table roles rather than a <table>:
// a changed cell then lays out its own row only, and rows out of view are
// skipped, where a table lays out all of its thousand rows again.
const TargetTable = memo(function TargetTable({
  items,
  removeDisabled,
  onOpen,
  onRemove,
}: {
  items: Target[];
  removeDisabled: boolean;
  onOpen: (id: string) => void;
  onRemove: (id: string) => void;
}) {
  return (
    <div className="target-table" role="table" aria-labelledby="monitor-heading">
      <div className="target-head" role="rowgroup">
        <div className="target-row" role="row">
          <span role="columnheader">更新时间</span>
          <span role="columnheader">库存状态</span>
          <span role="columnheader">门店 / 产品</span>
          <span role="columnheader">
            <span className="visually-hidden">操作</span>
          </span>
        </div>
      </div>
      <div className="target-body" role="rowgroup">
        {items.map((target) => (
          <TargetRow
            key={target.id}
            target={target}
            removeDisabled={removeDisabled}
            onOpen={onOpen}
            onRemove={onRemove}
          />
        ))}
      </div>
    </div>
  );
});

// Newest first; the backend keeps the last 100 lines.
function RunLog({ logs }: { logs: LogEntry[] }) {
  return (
    <div className="run-log" role="log" aria-label="运行日志">
      {logs.length === 0 ? (
        <p className="run-log-line">开始监控后显示查询记录。</p>
      ) : (
        logs
          .map((entry, index) => (
            <p className="run-log-line" key={index}>
              <span className="run-log-time">{entry.time}</span>
              {entry.message}
            </p>
          ))
          .reverse()
      )}
    </div>
  );
}
