// The recommended-product list, provided at build time by shopList.ts.
declare module "virtual:shop-products" {
  import type { ShopProduct } from "./shop";
  const products: ShopProduct[];
  export default products;
}
