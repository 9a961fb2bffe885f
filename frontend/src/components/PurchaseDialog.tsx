import { ArrowUpRight, X } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { callDesktop, errorText } from "../bridge";
import { Dialog } from "../dialog/Dialog";
import { purchaseQRCode, type ShopProduct } from "../shop";

// The QR code of one product's purchase link, with buttons that copy or open
// the link. The page sends the backend only the product's id; the link it
// copies or opens comes from the backend's own list.
export function PurchaseDialog({
  product,
  showMessage,
  onClose,
}: {
  product: ShopProduct;
  showMessage: (text: string, error?: boolean) => void;
  onClose: () => void;
}) {
  const cross = useRef<HTMLButtonElement>(null);
  const [qrCode, setQRCode] = useState("");
  const [qrFailed, setQRFailed] = useState(false);

  // Made anew for each product; a code that arrives after the dialog closed
  // or moved on to another product is dropped.
  useEffect(() => {
    let current = true;
    setQRCode("");
    setQRFailed(false);
    purchaseQRCode(product.url).then(
      (image) => current && setQRCode(image),
      () => current && setQRFailed(true),
    );
    return () => {
      current = false;
    };
  }, [product]);

  const copyLink = () =>
    callDesktop("CopyShopProductLink", product.id).then(
      () => showMessage("小程序购买链接已复制"),
      (error) => showMessage(errorText(error), true),
    );
  const openLink = () =>
    callDesktop("OpenShopProduct", product.id).catch((error) =>
      showMessage(errorText(error), true),
    );

  let code;
  if (qrCode) code = <img src={qrCode} alt={`微信扫码购买 ${product.name}`} />;
  else if (qrFailed) code = <span>二维码暂不可用，请点击下方购买按钮。</span>;
  else code = <span>正在生成二维码…</span>;

  return (
    <Dialog
      layer="purchase"
      title="微信小程序购买"
      width={340}
      className="purchase-dialog"
      onClose={onClose}
      closeOnEscape
      closeOnBackdrop
      initialFocus={cross}
    >
      <button
        ref={cross}
        type="button"
        className="purchase-close"
        aria-label="关闭购买二维码"
        onClick={onClose}
      >
        <X size={16} aria-hidden="true" />
      </button>
      <img className="purchase-logo" src="/assets/store-logo.svg" alt="阿岚的店" />
      <p className="purchase-name">{product.name}</p>
      <div className="purchase-code">{code}</div>
      <p className="purchase-hint">手机微信扫一扫，进入这件商品的小程序页面。</p>
      <button type="button" className="purchase-copy" onClick={() => void copyLink()}>
        复制小程序购买链接 <ArrowUpRight size={14} aria-hidden="true" />
      </button>
      <button type="button" className="purchase-open" onClick={() => void openLink()}>
        用浏览器打开链接
      </button>
    </Dialog>
  );
}
