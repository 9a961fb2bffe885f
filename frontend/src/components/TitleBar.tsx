import { callDesktop } from "../bridge";
import type { Page } from "../page";

// The strip above the header: the window's drag region, with the update
// control on the right (not draggable, so it can be clicked). The style
// sheet marks both for the shell (app-region).
export function TitleBar({ page }: { page: Page }) {
  return (
    <div className="title-bar">
      <TitleUpdate page={page} />
    </div>
  );
}

function TitleUpdate({ page }: { page: Page }) {
  const { appInfo, checking } = page;
  let text: string;
  let onClick: (() => void) | undefined;
  if (appInfo.platform === "windows") {
    text = `v${appInfo.version} · 下载更新`;
    onClick = () => void callDesktop("OpenDownloads").catch(() => undefined);
  } else if (checking) {
    text = "正在检查更新…";
  } else {
    text = appInfo.version ? `v${appInfo.version} · 检查更新` : "检查更新";
    onClick = () => void page.checkForUpdates(false);
  }
  return (
    <button type="button" className="title-update" disabled={checking} onClick={onClick}>
      {text}
    </button>
  );
}
