module top(input a, b, output y1, y2, y3, y4);
  wire w;
  and g1 (w, a, b);
  nor (y1, w, a, b);
  not #1 (y2, y3, w);
  xnor x1 (y4, a, b), x2 (w2, a, b);
endmodule
