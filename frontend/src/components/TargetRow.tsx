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

// One target of the table. Every poll brings fresh objects, so rows compare
// the fields they show: a row whose target did not change is not rendered
// again (people watch whole cities, a thousand rows every 800 ms).
export const TargetRow = memo(function TargetRow({
  target,
  removeDisabled,
  onOpen,
  onRemove,
}: TargetRowProps) {
  const view = statusView(target.status);
  const storeName = target.store.CityStoreName;
  return (
    <tr>
      <td className="checked-at">{checkedTime(target.checkedAt)}</td>
      <td>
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
      </td>
      <td>
        <button type="button" className="store-link" onClick={() => onOpen(target.id)}>
          {storeName}
          <ArrowUpRight size={12} aria-hidden="true" />
        </button>
        <div className="product-title">{target.product.Title}</div>
      </td>
      <td className="row-actions">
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
      </td>
    </tr>
  );
}, sameRow);

function sameRow(before: TargetRowProps, after: TargetRowProps): boolean {
  const a = before.target;
  const b = after.target;
  return (
    before.removeDisabled === after.removeDisabled &&
    before.onOpen === after.onOpen &&
    before.onRemove === after.onRemove &&
    a.id === b.id &&
    a.status === b.status &&
    a.checkedAt === b.checkedAt &&
    a.detail === b.detail &&
    a.store.CityStoreName === b.store.CityStoreName &&
    a.product.Title === b.product.Title
  );
}
