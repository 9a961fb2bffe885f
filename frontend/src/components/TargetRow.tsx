import { ArrowUpRight, X } from "lucide-react";
import { memo } from "react";
import { checkedTime, statusView } from "../monitor/status";
import type { Target } from "../types";

interface TargetRowProps {
  target: Target;
  removeDisabled: boolean;
  onOpen: (id: string) => void;
  onRemove: (id: string) => void;
}

// One target of the table. A poll keeps the object of a target that did not
// change (see mergeSnapshot), so its row is not rendered again: people watch
// whole cities, a thousand rows every 800 ms.
export const TargetRow = memo(function TargetRow({
  target,
  removeDisabled,
  onOpen,
  onRemove,
}: TargetRowProps) {
  const view = statusView(target.status);
  const storeName = target.store.CityStoreName;
  return (
    <div className="target-row" role="row">
      <div className="checked-at" role="cell">
        {checkedTime(target.checkedAt)}
      </div>
      <div role="cell">
        <span className={`status status-${view.className}`}>
          <span className="status-emoji">{view.emoji}</span>
          {view.label}
        </span>
        {target.detail !== "" && (
          <details className="status-detail">
            <summary>查看原因</summary>
            <p>{target.detail}</p>
          </details>
        )}
      </div>
      <div role="cell">
        <button type="button" className="store-link" onClick={() => onOpen(target.id)}>
          {storeName}
          <ArrowUpRight size={12} aria-hidden="true" />
        </button>
        <div className="product-title">{target.product.Title}</div>
      </div>
      <div className="row-actions" role="cell">
        <button
          type="button"
          className="icon-button remove-target"
          aria-label={`移除 ${storeName}`}
          title={`移除 ${storeName}`}
          disabled={removeDisabled}
          onClick={() => onRemove(target.id)}
        >
          <X size={14} aria-hidden="true" />
        </button>
      </div>
    </div>
  );
});
