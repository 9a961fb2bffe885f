import { ArrowUpRight, Settings } from "lucide-react";
import { callDesktop } from "../bridge";
import type { Page } from "../page";

export function Header({ page }: { page: Page }) {
  return (
    <header className="app-header">
      <div className="brand">
        <img className="avatar" src="/assets/avatar.svg" alt="Norvane 微博头像" />
        <div>
          <h1>
            阿岚蹲货 <span className="brand-year">2026</span>
          </h1>
          <p className="subtitle">Apple Store 门店取货监控</p>
        </div>
      </div>
      <div className="header-actions">
        <button
          type="button"
          className="secondary"
          title="不能使用或需要更新？到微博联系 Norvane"
          onClick={() => void page.runAction(() => callDesktop("OpenFeedback"))}
        >
          问题反馈 <ArrowUpRight size={14} aria-hidden="true" />
        </button>
        <button type="button" className="text" onClick={() => page.setOpen("statistics", true)}>
          库存统计
        </button>
        <button type="button" className="text" onClick={() => page.setOpen("guide", true)}>
          使用说明
        </button>
        <button
          type="button"
          className="icon"
          aria-label="配置与迁移"
          title="配置与迁移"
          onClick={() => page.setOpen("settings", true)}
        >
          <Settings size={17} aria-hidden="true" />
        </button>
      </div>
    </header>
  );
}
