import { ArrowUpRight, ChevronLeft, ChevronRight, QrCode } from "lucide-react";
import { useRef, useState } from "react";
import type { Page } from "../page";
import { scrollRail, shopProducts, type ShopProduct } from "../shop";
import { PurchaseDialog } from "./PurchaseDialog";
import "./shop.css";

// The band of recommended products along the bottom of the window. Each card
// opens the purchase dialog of its product. With an empty list the band
// keeps its heading and caption and shows no rail.
export function ShopRack({
  page,
  products = shopProducts,
}: {
  page: Page;
  products?: readonly ShopProduct[];
}) {
  const rail = useRef<HTMLDivElement>(null);
  const [chosen, setChosen] = useState<ShopProduct | null>(null);
  const scroll = (direction: -1 | 1) => rail.current && scrollRail(rail.current, direction);

  return (
    <section className="shop-rack" aria-label="阿岚的店最新商品">
      <div className="shop-rack-head">
        <img className="shop-rack-logo" src="/assets/store-logo.svg" alt="" />
        <strong>阿岚的店</strong>
        <span className="shop-rack-divider" aria-hidden="true" />
        <span>最近上新</span>
        <span className="shop-rack-line">帮你抢到手机，也欢迎来店里逛逛。</span>
        {products.length > 0 && (
          <span className="shop-rack-arrows">
            <button type="button" aria-label="上一组商品" onClick={() => scroll(-1)}>
              <ChevronLeft size={15} aria-hidden="true" />
            </button>
            <button type="button" aria-label="下一组商品" onClick={() => scroll(1)}>
              <ChevronRight size={15} aria-hidden="true" />
            </button>
          </span>
        )}
      </div>
      {products.length > 0 && (
        <div className="shop-rail" ref={rail}>
          {products.map((product, index) => (
            // Ids may repeat in a list; the position is what identifies a card.
            <div className="shop-card" key={index}>
              <button
                type="button"
                className="shop-card-main"
                aria-label={`${product.name}，微信扫码购买`}
                onClick={() => setChosen(product)}
              >
                <img src={`/assets/${product.image}`} alt={product.name} />
                <span className="shop-card-text">
                  <span className="shop-card-name">{product.name}</span>
                  <span className="shop-card-price">¥{product.price}</span>
                  <span className="shop-card-cta">
                    微信扫码购买 <ArrowUpRight size={11} aria-hidden="true" />
                  </span>
                </span>
              </button>
              <button
                type="button"
                className="shop-card-qr"
                aria-label={`扫码购买 ${product.name}`}
                title="微信扫码购买"
                onClick={() => setChosen(product)}
              >
                <QrCode size={14} aria-hidden="true" />
              </button>
            </div>
          ))}
        </div>
      )}
      <p className="shop-rack-caption">
        如果帮到你抢到心仪的 iPhone，希望你也来我们店里买点喜欢的东西。商品及价格以小程序为准。
      </p>
      {chosen && (
        <PurchaseDialog
          product={chosen}
          showMessage={page.showMessage}
          onClose={() => setChosen(null)}
        />
      )}
    </section>
  );
}
