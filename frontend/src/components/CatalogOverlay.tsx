import { RefreshCw } from "lucide-react";

// Covers the whole window, dialogs included, while a catalogue loads.
export function CatalogOverlay() {
  return (
    <div className="catalog-overlay" role="status" aria-live="polite">
      <div className="catalog-overlay-panel">
        <RefreshCw className="spin" size={24} aria-hidden="true" />
        <strong>正在更新产品和门店信息…</strong>
        <p>增量合并，保留已有目录与监控；网络异常时使用本地数据</p>
      </div>
    </div>
  );
}
