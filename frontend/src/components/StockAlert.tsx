import { ArrowUpRight, Bell } from "lucide-react";
import { callDesktop } from "../bridge";
import { Dialog } from "../dialog/Dialog";
import type { Page } from "../page";
import { useStockAlert } from "../stockAlert";
import "./StockAlert.css";

// The stock alert: there exactly while the snapshot carries one, ringing
// until it goes. Neither Escape nor the backdrop closes it; only the
// snapshot does (after "关闭提醒并停止响铃" or a new start).
export function StockAlert({ page }: { page: Page }) {
  const alert = page.snapshot.alert;
  useStockAlert(alert, page.showMessage);
  if (!alert) return null;
  const id = alert.id;
  return (
    <Dialog layer="alert" role="alertdialog" label="有货提醒" className="stock-alert">
      <div className="dialog-icon-tile">
        <Bell size={26} aria-hidden="true" />
      </div>
      <p className="dialog-eyebrow">发现门店库存</p>
      <h2 className="stock-alert-store">{alert.store.CityStoreName}</h2>
      <p className="stock-alert-product">{alert.product.Title}</p>
      <p className="dialog-text">
        已打开苹果购物袋，监控已暂停。
        <br />
        请在购物袋选择提醒中的取货门店，再核对并下单。
      </p>
      <div className="stock-alert-actions">
        <button
          type="button"
          className="dialog-button primary"
          onClick={() => void page.runAction(() => callDesktop("OpenBag", id))}
        >
          前往购物袋 <ArrowUpRight size={15} aria-hidden="true" />
        </button>
        <button
          type="button"
          className="dialog-button text"
          onClick={() => void page.runAction(() => callDesktop("OpenPurchase", id))}
        >
          购物袋没有目标手机？查看商品页
        </button>
        <button
          type="button"
          className="dialog-button secondary"
          onClick={() => void page.runAction(() => callDesktop("OpenShop"))}
        >
          来阿岚的店买个配件 <ArrowUpRight size={15} aria-hidden="true" />
        </button>
        <button
          type="button"
          className="dialog-button text"
          onClick={() => void page.runAction(() => callDesktop("DismissAlert"))}
        >
          关闭提醒并停止响铃
        </button>
      </div>
    </Dialog>
  );
}
