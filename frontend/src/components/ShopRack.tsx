import type { Page } from "../page";

// The band of recommended products along the bottom of the window.
export function ShopRack(_: { page: Page }) {
  return <section className="shop-rack" />;
}
