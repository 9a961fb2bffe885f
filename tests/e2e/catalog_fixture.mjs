// A small Singapore catalogue that lives with the tests: stores and products
// made up for them (not Apple's), written as the data files pickwell reads
// from its working directory. Singapore has no built-in stores, so these are
// all the stores it knows; the products replace the built-in ones.
export const area = { code: "sg", title: "新加坡" };

export const stores = [
  {
    StoreNumber: "T101",
    CityStoreName: "测试城-一号店",
    Province: "测试省",
    City: "测试城",
    District: "",
  },
  {
    StoreNumber: "T102",
    CityStoreName: "测试城-二号店",
    Province: "测试省",
    City: "测试城",
    District: "",
  },
  {
    StoreNumber: "T103",
    CityStoreName: "样例镇-三号店",
    Province: "测试省",
    City: "样例镇",
    District: "",
  },
  {
    StoreNumber: "T201",
    CityStoreName: "演示市-四号店",
    Province: "演示州",
    City: "演示市",
    District: "",
  },
];

// Type codes are the program's own, so purchase pages can be formed.
const product = (Model, Capacity, Color, Code, Type, PurchasePath = "") => ({
  Model,
  Capacity,
  Color,
  Code,
  Type,
  PurchasePath,
});

export const products = {
  "iPhone Test": [
    product("iPhone Test", "256GB", "测试黑", "TEST1ZP/A", "iphone16"),
    product("iPhone Test", "256GB", "测试白", "TEST2ZP/A", "iphone16"),
    product("iPhone Test", "512GB", "测试黑", "TEST3ZP/A", "iphone16"),
  ],
  "Apple Watch Test": [
    product(
      "Apple Watch Test",
      "42mm",
      "测试表带",
      "TESTW1ZP/A",
      "watchse3",
      "/shop/buy-watch/apple-watch-se/42mm-test",
    ),
  ],
};

// The files to hand to startServe({ files }).
export const dataFiles = {
  "data/store/store_sg.json": {
    update_time: "2026-01-01 00:00:00",
    area_code: "sg",
    stores,
  },
  "data/product/product_data_sg.json": {
    update_time: "2026-01-01 00:00:00",
    area_code: "sg",
    products,
  },
};
